#include "core/processor/VelkorProcessor.h"

#include "core/processor/BlockRenderer.h"
#include "core/params/ParameterLayout.h"
#include "core/presets/FactoryPresetList.h"
#include "core/processor/SoundNames.h"
#include "core/processor/XmlGate.h"

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <type_traits>
#include <utility>

VelkorProcessor::VelkorProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "VELKOR", createParameterLayout())
{
    setLatencySamples (kx::PeakLimiter::lookAhead);
    bindParameters (parameterBinding, apvts);

    // The tree's own timer copies parameter values into the tree several times a second. This
    // processor reads the tree's values only through copyState, which copies them itself, and each
    // tick is a message posted to the host's run loop, where a host deleting the instance may find
    // it still queued.
    static_assert (std::is_base_of_v<juce::Timer, juce::AudioProcessorValueTreeState>);
    ((juce::Timer&) apvts).stopTimer();

    loadFactoryPreset (0);
    undoSnapshots.clear();
    undoDepth = 0;
}

VelkorProcessor::SoundChange::SoundChange (VelkorProcessor& processorToLock)
    : processor (processorToLock)
{
    processor.soundLock.enter();
    ++processor.soundChangeDepth;
}

VelkorProcessor::SoundChange::~SoundChange()
{
    const bool announce = --processor.soundChangeDepth == 0 && std::exchange (processor.programUnannounced, false);
    processor.soundLock.exit();
    if (announce)
        processor.programAnnouncer.announce();
}

void VelkorProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    maxSubBlockSize = juce::jmax (64, samplesPerBlock);
    engine.prepare (sampleRate, maxSubBlockSize);
    ownPpq = 0.0;
}

void VelkorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    buffer.clear();

    readParameters (parameterBinding, parameterBlock);
    const auto transport = Transport::read (getPlayHead(), ownPpq, getSampleRate());
    renderBlock (engine, parameterBlock, transport, midi, buffer, numSamples, maxSubBlockSize);
    ownPpq = transport.ppq + numSamples * transport.ppqPerSample;

    // The engine writes the right channel only where there is one: a mono host gets the left.
    if (buffer.getNumChannels() == 1)
        buffer.applyGain (0.7f);
}

bool VelkorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

int VelkorProcessor::getNumPrograms() { return (int) factoryPresets().size(); }

int VelkorProcessor::getCurrentProgram() { return juce::jmax (0, currentProgram.load()); }

void VelkorProcessor::setCurrentProgram (int index) { loadFactoryPreset (index); }

const juce::String VelkorProcessor::getProgramName (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return {};
    return factoryPresets()[(size_t) index].name;
}

void VelkorProcessor::loadFactoryPreset (int index) { loadFactoryPreset (index, true); }

void VelkorProcessor::loadFactoryPreset (int index, bool withUndoSnapshot)
{
    const auto& presets = factoryPresets();
    if (index < 0 || index >= (int) presets.size())
        return;
    const SoundChange change (*this);
    if (withUndoSnapshot)
        pushUndoSnapshot();
    resetAllParametersToDefault();
    const auto& preset = presets[(size_t) index];
    for (const auto& v : preset.values)
        setParameterValue (v.paramID, v.value);
    setPresetNames (preset.name, preset.macroNames);
    setProgram (index);
}

void VelkorProcessor::setProgram (int index)
{
    jassert (soundChangeDepth > 0);
    if (currentProgram.exchange (index) != index)
        programUnannounced = true;
}

VelkorProcessor::ProgramAnnouncer::~ProgramAnnouncer()
{
    const juce::ScopedLock lock (timerLock);
    stopTimer();
}

void VelkorProcessor::ProgramAnnouncer::announce()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        const juce::ScopedLock lock (timerLock);
        if (! isTimerRunning())
            startTimer (kDelayMs);
        return;
    }
    {
        const juce::ScopedLock lock (timerLock);
        stopTimer();
    }
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}

void VelkorProcessor::setParameterValue (const juce::String& paramID, float value)
{
    auto* parameter = apvts.getParameter (paramID);
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    parameter->endChangeGesture();
}

void VelkorProcessor::resetAllParametersToDefault()
{
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            ranged->beginChangeGesture();
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
            ranged->endChangeGesture();
        }
}

void VelkorProcessor::setPresetNames (const juce::String& name, const juce::String* newMacroNames)
{
    {
        const juce::ScopedLock lock (namesLock);
        presetName = name;
        for (int k = 0; k < 8; ++k)
        {
            const bool given = newMacroNames != nullptr && newMacroNames[k].isNotEmpty();
            macroNames[k] = given ? newMacroNames[k] : "MAKRO " + juce::String (k + 1);
        }
    }
    ++namesVersion;
}

void VelkorProcessor::getNames (juce::String& name, juce::String (&macros)[8]) const
{
    const juce::ScopedLock lock (namesLock);
    name = presetName;
    for (int k = 0; k < 8; ++k)
        macros[k] = macroNames[k];
}

juce::ValueTree VelkorProcessor::stateWithNames()
{
    const SoundChange change (*this); // the values, program and names of one sound, not of two
    auto state = apvts.copyState();
    state.setProperty ("preset", currentProgram.load(), nullptr);
    juce::String name, macros[8];
    getNames (name, macros);
    state.setProperty ("namn", name, nullptr);
    for (int k = 0; k < 8; ++k)
        state.setProperty ("makronamn" + juce::String (k + 1), macros[k], nullptr);
    return state;
}

void VelkorProcessor::pushUndoSnapshot()
{
    const SoundChange change (*this);
    // A snapshot carries the program and the names too, so undo brings back the whole sound.
    undoSnapshots.push_back (stateWithNames());
    if ((int) undoSnapshots.size() > kMaxUndoSnapshots)
        undoSnapshots.erase (undoSnapshots.begin());
    undoDepth = (int) undoSnapshots.size();
}

void VelkorProcessor::undo()
{
    const SoundChange change (*this);
    if (undoSnapshots.empty())
        return;
    const auto snapshot = undoSnapshots.back();
    undoSnapshots.pop_back();
    undoDepth = (int) undoSnapshots.size();
    applyState (snapshot, nullptr);
}

void VelkorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = stateWithNames().createXml())
        copyXmlToBinary (*xml, destData);
}

void VelkorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Host projects and the standalone's settings are outside input: only a well-formed state of
    // this instrument is applied, and applying it never leaves a parameter non-finite.
    if (data == nullptr || sizeInBytes <= 0)
        return;
    if (const auto xml = xmlgate::parseSavedState (data, (size_t) sizeInBytes))
        applyState (juce::ValueTree::fromXml (*xml), nullptr);
}

namespace
{
/** A PARAM value as a finite number, from a number or from text that is wholly a number. */
std::optional<double> finiteValue (const juce::var& v)
{
    if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
    {
        const double d = (double) v;
        return std::isfinite (d) ? std::optional<double> (d) : std::nullopt;
    }
    if (! v.isString())
        return std::nullopt;
    // Read in the classic locale: strtod stops at the '.' under a decimal-comma locale.
    std::istringstream in (v.toString().trim().toStdString());
    in.imbue (std::locale::classic());
    double d = 0.0;
    in >> d;
    if (in.fail() || in.peek() != std::char_traits<char>::eof() || ! std::isfinite (d))
        return std::nullopt;
    return d;
}
} // namespace

bool VelkorProcessor::applyState (const juce::ValueTree& state, const juce::String* nameOverride)
{
    const SoundChange change (*this);
    if (! state.hasType (apvts.state.getType()))
        return false;

    // The later of two entries for one ID wins; unknown IDs are dropped.
    std::map<juce::String, juce::var> given;
    for (const auto& child : state)
        if (child.hasType ("PARAM"))
            given[child.getProperty ("id").toString()] = child.getProperty ("value");

    // A clean tree with every parameter, in the tree's own child order: missing or unreadable
    // values take the default, the rest are clamped and snapped. Replacing the tree (rather than
    // setting each parameter through its normalised value) keeps the saved values exact, so a
    // state copied into another instance saves back byte for byte.
    juce::ValueTree clean (apvts.state.getType());
    for (const auto& current : apvts.state)
    {
        auto* parameter = apvts.getParameter (current.getProperty ("id").toString());
        if (parameter == nullptr)
            continue;
        const auto& range = parameter->getNormalisableRange();
        float v = range.convertFrom0to1 (parameter->getDefaultValue());
        if (const auto found = given.find (parameter->paramID); found != given.end())
            if (const auto number = finiteValue (found->second))
                v = range.snapToLegalValue ((float) juce::jlimit ((double) range.start, (double) range.end, *number));
        clean.appendChild (juce::ValueTree ("PARAM", { { "id", parameter->paramID }, { "value", v } }), nullptr);
    }
    apvts.replaceState (clean);

    // replaceState leaves a parameter alone when its value already matches, but a host may have
    // set a switch to a normalised value between its two (0.3 reads as off): every value the host
    // sees is brought to the one the tree now holds, and the host is told. A float already agrees
    // up to rounding, and setting it again would move the tree's exact value by that rounding.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const float held = ranged->convertTo0to1 (apvts.getRawParameterValue (ranged->paramID)->load());
            const float tolerance = dynamic_cast<juce::AudioParameterFloat*> (ranged) != nullptr ? 1.0e-6f : 0.0f;
            if (std::abs (ranged->getValue() - held) > tolerance)
                ranged->setValueNotifyingHost (held);
        }

    auto program = getCurrentProgram();
    if (const auto saved = finiteValue (state.getProperty ("preset")); saved && *saved >= 0.0 && *saved < (double) factoryPresets().size())
        program = (int) *saved;

    auto name = soundnames::clean (nameOverride != nullptr ? *nameOverride : state.getProperty ("namn").toString(), kMaxNameLength);
    if (name.isEmpty())
        name = factoryPresets()[(size_t) program].name;
    juce::String macros[8];
    for (int k = 0; k < 8; ++k)
        macros[k] = soundnames::clean (state.getProperty ("makronamn" + juce::String (k + 1)).toString(), kMaxNameLength);
    // Names first, so a host told of the new program already reads the new sound's names.
    setPresetNames (name, macros);
    setProgram (program);
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelkorProcessor();
}
