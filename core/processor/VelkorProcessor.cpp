#include "core/processor/VelkorProcessor.h"

#include "core/processor/BlockRenderer.h"
#include "core/params/NumberText.h"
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
    // processor keeps its sound apart from the tree, and each tick is a message posted to the
    // host's run loop, where a host deleting the instance may find it still queued.
    static_assert (std::is_base_of_v<juce::Timer, juce::AudioProcessorValueTreeState>);
    ((juce::Timer&) apvts).stopTimer();

    for (auto* parameter : getParameters())
        parameters.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter));
    jassert (parameters.size() == (size_t) kNumParameters);
    for (const auto& child : apvts.state)
        if (auto* parameter = apvts.getParameter (child.getProperty ("id").toString()))
            stateOrder.push_back (parameter->getParameterIndex());

    Sound defaults;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        defaults.normalised[i] = parameters[i]->getValue();
        defaults.values[i] = parameters[i]->convertFrom0to1 (defaults.normalised[i]);
    }
    std::atomic_store (&published, std::make_shared<const Sound> (defaults));

    // The host finds the first sound where it first reads the parameters.
    const SoundChange change (*this, Told::toNoOne);
    loadFactoryPreset (0, false);
}

VelkorProcessor::SoundChange::SoundChange (VelkorProcessor& processorToLock, Told told)
    : processor (processorToLock)
{
    processor.soundLock.enter();
    if (processor.soundChangeDepth++ > 0)
        return;
    processor.pendingTold = told;
    processor.soundLockOwner = std::this_thread::get_id();
    processor.pending = processor.readSound();
    processor.pendingSet.reset();
    processor.pendingNamesSet = false;
}

VelkorProcessor::SoundChange::~SoundChange()
{
    if (--processor.soundChangeDepth > 0)
    {
        processor.soundLock.exit();
        return;
    }
    const auto committed = processor.commitPending();
    const bool toTell = processor.pendingTold == Told::toListenersAndHost
                        && processor.changeAnnouncer.mark (committed.changed, committed.programChanged);
    processor.soundLockOwner = std::thread::id();
    processor.soundLock.exit();

    if (toTell)
        processor.changeAnnouncer.announce();
}

void VelkorProcessor::requireSoundChange() const
{
    if (soundLockOwner.load() != std::this_thread::get_id())
        soundChangeUnguarded();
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
        snapshotForUndo();
    resetAllParametersToDefault();
    const auto& preset = presets[(size_t) index];
    for (const auto& v : preset.values)
        setParameterValue (v.paramID, v.value);
    setPresetNames (preset.name, preset.macroNames);
    pending.program = index;
}

VelkorProcessor::ChangeAnnouncer::~ChangeAnnouncer()
{
    std::unique_lock<std::mutex> lock (mutex);
    ended = true;
    // A listener that deletes the instance from within a telling cannot wait for it.
    if (teller != std::this_thread::get_id())
        tellingEnded.wait (lock, [this] { return tellings == 0; });
    const bool running = isTimerRunning();
    lock.unlock();
    if (! running)
        return;

    // The framework may have taken the timer from its queue, to call it on the message thread,
    // before it was stopped; that call is over once this thread holds the message manager. A loop
    // told to stop would never hand it over.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread() || messageManager->hasStopMessageBeenSent())
    {
        stopTimer();
        return;
    }
    const juce::MessageManagerLock messageThreadHeld;
    stopTimer();
}

bool VelkorProcessor::ChangeAnnouncer::mark (const std::bitset<kNumParameters>& changed, bool programChanged)
{
    for (size_t i = 0; i < changed.size(); ++i)
        if (changed[i])
            parameterUntold[i] = true;
    if (programChanged)
        programUntold = true;
    return changed.any() || programChanged;
}

void VelkorProcessor::ChangeAnnouncer::restoring()
{
    for (auto& untold : parameterUntold)
        untold = false;
    programUntold = false;
    ++restores;
}

void VelkorProcessor::ChangeAnnouncer::announce()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        tell();
        return;
    }
    const std::lock_guard<std::mutex> lock (mutex);
    if (! ended && ! isTimerRunning())
        startTimer (kDelayMs);
}

void VelkorProcessor::ChangeAnnouncer::tell()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (ended)
            return;
        ++tellings;
        teller = std::this_thread::get_id();
        stopTimer();
    }
    // The values were set without a word; this is what setValueNotifyingHost would have said, with
    // the value each parameter holds now, as a later change may have moved it since. A value a
    // host's restore set meanwhile is not told: the host reads it back itself.
    for (size_t i = 0; i < parameterUntold.size(); ++i)
    {
        const auto restoresBefore = restores.load();
        if (! parameterUntold[i].exchange (false))
            continue;
        auto* parameter = processor.parameters[i];
        const float value = parameter->getValue();
        if (restores.load() != restoresBefore)
            continue;
        parameter->beginChangeGesture();
        parameter->sendValueChangedMessageToListeners (value);
        parameter->endChangeGesture();
    }
    // After the values, so that a host told of the new program finds its sound.
    const auto restoresBefore = restores.load();
    if (programUntold.exchange (false) && restores.load() == restoresBefore)
        processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));

    // Notified under the lock: the end may free the condition as soon as it sees no telling.
    const std::lock_guard<std::mutex> lock (mutex);
    if (--tellings == 0)
        teller = std::thread::id();
    tellingEnded.notify_all();
}

void VelkorProcessor::setParameterValue (const juce::String& paramID, float value)
{
    auto* parameter = apvts.getParameter (paramID);
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    const SoundChange change (*this);
    setPendingExplicitly (parameter->getParameterIndex(), range.convertTo0to1 (range.snapToLegalValue (value)));
}

void VelkorProcessor::resetAllParametersToDefault()
{
    const SoundChange change (*this);
    for (size_t i = 0; i < parameters.size(); ++i)
        setPendingExplicitly ((int) i, parameters[i]->getDefaultValue());
}

void VelkorProcessor::setPresetNames (const juce::String& name, const juce::String* newMacroNames)
{
    const SoundChange change (*this);
    requireSoundChange();
    pending.name = name;
    for (int k = 0; k < 8; ++k)
    {
        const bool given = newMacroNames != nullptr && newMacroNames[k].isNotEmpty();
        pending.macroNames[k] = given ? newMacroNames[k] : "MAKRO " + juce::String (k + 1);
    }
    pendingNamesSet = true;
}

void VelkorProcessor::setPending (int index, float normalised, float value)
{
    requireSoundChange();
    pending.normalised[(size_t) index] = normalised;
    pending.values[(size_t) index] = value;
    pendingSet.set ((size_t) index);
}

void VelkorProcessor::setPendingExplicitly (int index, float normalised)
{
    // A value set by position saves as the parameter will hold it, as a host reading it back sees it.
    const auto* parameter = parameters[(size_t) index];
    setPending (index, normalised, parameter->convertFrom0to1 (parameter->convertTo0to1 (parameter->convertFrom0to1 (normalised))));
}

float VelkorProcessor::pendingNormalised (int index) const
{
    // Where the parameter will stand once set: it keeps its value in its own range.
    const auto* parameter = parameters[(size_t) index];
    const float n = pending.normalised[(size_t) index];
    return pendingSet[(size_t) index] ? parameter->convertTo0to1 (parameter->convertFrom0to1 (n)) : n;
}

void VelkorProcessor::getNames (juce::String& name, juce::String (&macros)[8]) const
{
    const auto sound = std::atomic_load (&published);
    name = sound->name;
    for (int k = 0; k < 8; ++k)
        macros[k] = sound->macroNames[k];
}

juce::String VelkorProcessor::getSoundName() const { return std::atomic_load (&published)->name; }

juce::String VelkorProcessor::getMacroName (int index) const
{
    return juce::isPositiveAndBelow (index, 8) ? std::atomic_load (&published)->macroNames[index] : juce::String();
}

void VelkorProcessor::pushUndoSnapshot()
{
    const SoundChange change (*this);
    snapshotForUndo();
}

void VelkorProcessor::snapshotForUndo()
{
    requireSoundChange();
    // A snapshot carries the program and the names too, so undo brings back the whole sound.
    undoSnapshots.push_back (pending);
    if ((int) undoSnapshots.size() > kMaxUndoSnapshots)
        undoSnapshots.erase (undoSnapshots.begin());
    undoDepth = (int) undoSnapshots.size();
}

void VelkorProcessor::undo()
{
    const SoundChange change (*this);
    requireSoundChange();
    if (undoSnapshots.empty())
        return;
    const auto snapshot = undoSnapshots.back();
    undoSnapshots.pop_back();
    undoDepth = (int) undoSnapshots.size();
    for (size_t i = 0; i < parameters.size(); ++i)
        setPending ((int) i, snapshot.normalised[i], snapshot.values[i]);
    setPresetNames (snapshot.name, snapshot.macroNames);
    pending.program = snapshot.program;
}

VelkorProcessor::Committed VelkorProcessor::commitPending()
{
    requireSoundChange();
    if (pendingSet.none() && ! pendingNamesSet && pending.program == std::atomic_load (&published)->program)
        return {};
    // Readers that meet the parameters being set take them from the sound as it stands now, with
    // whatever a host or the editor moved since the last change, or from the sound after.
    const auto before = std::make_shared<const Sound> (readSound());
    std::atomic_store (&published, before);
    auto after = std::make_shared<Sound> (*before);
    after->program = pending.program;
    if (pendingNamesSet)
    {
        after->name = pending.name;
        for (int k = 0; k < 8; ++k)
            after->macroNames[k] = pending.macroNames[k];
    }

    if (pendingTold == Told::toNoOne)
        changeAnnouncer.restoring();

    Committed committed;
    auto& changed = committed.changed;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (pendingSet[i] && ! juce::exactlyEqual (parameters[i]->getValue(), pendingNormalised ((int) i)))
            changed.set (i);

    // A sequence lock on the readers' side: an odd count marks the parameters being set, and a
    // reader that sees the count move while it reads reads again.
    const auto sequence = soundSequence.load (std::memory_order_relaxed);
    for (size_t i = 0; i < parameters.size(); ++i)
        settingNow[i].store (changed[i], std::memory_order_relaxed);
    soundSequence.store (sequence + 1, std::memory_order_release);
    std::atomic_thread_fence (std::memory_order_release);
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (! pendingSet[i])
            continue;
        if (changed[i])
        {
            parameters[i]->setValue (pending.normalised[i]);
            parameterBinding.follow ((int) i);
        }
        // A host may have moved the parameter since it was compared or set: then its position
        // goes with its own value, not with the exact value this change set.
        const float now = parameters[i]->getValue();
        after->normalised[i] = now;
        after->values[i] = juce::exactlyEqual (now, pendingNormalised ((int) i)) ? pending.values[i] : parameters[i]->convertFrom0to1 (now);
    }
    committed.programChanged = pending.program != before->program;
    soundPublished (*after);
    std::atomic_store (&published, std::shared_ptr<const Sound> (std::move (after)));
    if (committed.programChanged)
        currentProgram = pending.program;
    soundSequence.store (sequence + 2, std::memory_order_release);

    if (pendingNamesSet)
        ++namesVersion;
    ++soundVersion;
    return committed;
}

Sound VelkorProcessor::readSound() const
{
    // A reader that finds a change setting parameters now and again gives up on mixing in the
    // parameters' own values and takes the last sound published, which is whole.
    constexpr int kMaxAttempts = 64;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt)
    {
        const auto sequence = soundSequence.load (std::memory_order_acquire);
        const bool changing = (sequence & 1) != 0;
        const auto base = std::atomic_load (&published);
        Sound sound = *base;
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            if (changing && settingNow[i].load (std::memory_order_relaxed))
                continue;
            // A host or the editor moved the parameter since: its value now is where it stands,
            // unless that is only the rounding of the exact value.
            const float n = parameters[i]->getValue();
            if (juce::exactlyEqual (n, base->normalised[i]))
                continue;
            const float value = parameters[i]->convertFrom0to1 (n);
            sound.normalised[i] = n;
            if (! juce::approximatelyEqual (value, base->values[i]))
                sound.values[i] = value;
        }
        std::atomic_thread_fence (std::memory_order_acquire);
        if (soundSequence.load (std::memory_order_relaxed) == sequence)
            return sound;
    }
    return *std::atomic_load (&published);
}

std::unique_ptr<juce::XmlElement> VelkorProcessor::stateXml (const Sound& sound) const
{
    auto xml = std::make_unique<juce::XmlElement> ("VELKOR");
    xml->setAttribute ("preset", sound.program);
    xml->setAttribute ("namn", sound.name);
    for (int k = 0; k < 8; ++k)
        xml->setAttribute ("makronamn" + juce::String (k + 1), sound.macroNames[k]);
    for (const int i : stateOrder)
    {
        auto* param = xml->createNewChildElement ("PARAM");
        param->setAttribute ("id", parameters[(size_t) i]->paramID);
        param->setAttribute ("value", numbertext::serialised (sound.values[(size_t) i]));
    }
    return xml;
}

void VelkorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (*stateXml (readSound()), destData);
}

void VelkorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Host projects and the standalone's settings are outside input: only a well-formed state of
    // this instrument is applied, and applying it never leaves a parameter non-finite.
    if (data == nullptr || sizeInBytes <= 0)
        return;
    if (const auto xml = xmlgate::parseSavedState (data, (size_t) sizeInBytes))
    {
        const SoundChange change (*this, Told::toNoOne);
        applyState (juce::ValueTree::fromXml (*xml), nullptr);
    }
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
    if (! state.hasType (apvts.state.getType()))
        return false;

    // The later of two entries for one ID wins; unknown IDs are dropped.
    std::map<juce::String, juce::var> given;
    for (const auto& child : state)
        if (child.hasType ("PARAM"))
            given[child.getProperty ("id").toString()] = child.getProperty ("value");

    // Every parameter: missing or unreadable values take the default, the rest are clamped and
    // snapped, and kept exact, so that a state copied into another instance saves back byte for
    // byte. A switch a host left between its two positions (0.3 reads as off) is set anew too.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto* parameter = parameters[i];
        const auto& range = parameter->getNormalisableRange();
        float v = range.convertFrom0to1 (parameter->getDefaultValue());
        if (const auto found = given.find (parameter->paramID); found != given.end())
            if (const auto number = finiteValue (found->second))
                v = range.snapToLegalValue ((float) juce::jlimit ((double) range.start, (double) range.end, *number));
        setPending ((int) i, range.convertTo0to1 (v), v);
    }

    auto program = pending.program;
    if (const auto saved = finiteValue (state.getProperty ("preset")); saved && *saved >= 0.0 && *saved < (double) factoryPresets().size())
        program = (int) *saved;

    auto name = soundnames::clean (nameOverride != nullptr ? *nameOverride : state.getProperty ("namn").toString(), kMaxNameLength);
    if (name.isEmpty())
        name = factoryPresets()[(size_t) program].name;
    juce::String macros[8];
    for (int k = 0; k < 8; ++k)
        macros[k] = soundnames::clean (state.getProperty ("makronamn" + juce::String (k + 1)).toString(), kMaxNameLength);
    setPresetNames (name, macros);
    pending.program = program;
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelkorProcessor();
}
