#include "core/processor/VelkorProcessor.h"
#include "core/processor/XmlGate.h"

#include <benchmark/benchmark.h>

#include <vector>

// A host loading a project restores one state after another in one process. Every distinct
// attribute name a state brings enters the framework's global identifier pool, which grows slower
// the larger it is and keeps its names for up to half a minute: here each of the 25 states brings
// names no earlier state had, so each restore pays for all before it. "first_ms" and "last_ms" are
// the first and last of the 25 restores, "admitted" whether the gate lets such a state through.

namespace
{
constexpr int kStates = 25;

/** A fresh four-letter name for every call in the process: 52^4 of them. */
juce::String freshName()
{
    static int next = 0;
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    juce::String name;
    for (int n = next++, k = 0; k < 4; ++k, n /= 52)
        name += juce::String::charToString (letters[n % 52]);
    return name;
}

/** A written state with extra attributes of fresh names, perElement on each of a row of new
    children (or all on the root when perElement is 0), framed as a host hands it back. */
juce::MemoryBlock stateWithNames (const juce::String& written, int names, int perElement)
{
    juce::String extra, children;
    for (int i = 0; i < names; ++i)
    {
        if (perElement > 0 && i % perElement == 0)
            children << (i == 0 ? "<y" : "/><y");
        (perElement > 0 ? children : extra) << " " << freshName() << "=''";
    }
    if (children.isNotEmpty())
        children << "/>";
    const auto text = written.replaceFirstOccurrenceOf ("<VELKOR ", "<VELKOR" + extra + " ").replace ("</VELKOR>", children + "</VELKOR>");

    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

void restoreStates (benchmark::State& state, int names, int perElement)
{
    VelkorProcessor source;
    source.loadFactoryPreset (150);
    juce::MemoryBlock data;
    source.getStateInformation (data);
    const auto written = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize())->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    VelkorProcessor target;
    size_t bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<juce::MemoryBlock> states;
        for (int i = 0; i < kStates; ++i)
            states.push_back (stateWithNames (written, names, perElement));
        bytes = states.back().getSize();
        state.counters["admitted"] = xmlgate::parseSavedState (states.back().getData(), bytes) != nullptr;
        state.ResumeTiming();

        for (int i = 0; i < kStates; ++i)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            target.setStateInformation (states[(size_t) i].getData(), (int) states[(size_t) i].getSize());
            const auto took = juce::Time::getMillisecondCounterHiRes() - start;
            if (i == 0)
                state.counters["first_ms"] = took;
            if (i == kStates - 1)
                state.counters["last_ms"] = took;
        }
    }
    state.counters["bytes"] = (double) bytes;
}
} // namespace

// As written: no names beyond the state's own.
BENCHMARK_CAPTURE (restoreStates, written, 0, 0)->Iterations (1)->Unit (benchmark::kMillisecond);
// The most names the gate now admits: 241 beyond the state's fourteen and the children's one,
// eight to an element.
BENCHMARK_CAPTURE (restoreStates, mostNamesAdmittedNow, 241, 8)->Iterations (1)->Unit (benchmark::kMillisecond);
// Thirty thousand names on the root, under the size cap: what the gate admitted before.
BENCHMARK_CAPTURE (restoreStates, thirtyThousandNamesOnTheRoot, 30000, 0)->Iterations (1)->Unit (benchmark::kMillisecond);
