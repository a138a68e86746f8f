// Opening a project that names LADSPA plug-ins this machine does not have,
// with a collection of 120 LADSPA libraries in LADSPA_PATH, all of them on
// the plug-in list (copies of a small library of eight plug-ins, under names
// of their own). The project has two tracks, each with its default chain, and
// 0, 20 or 200 missing plug-ins spread over them, named at another machine's
// paths; none of the libraries holds them, so each must be asked what it
// holds. The crash record is kept as in the program (a settings folder).
//
// Goal: the missing plug-ins add well under 0.2 s to the open for 20, under
// 1 s for 200, each library opened at most once per open.
//
//   build/bin/bench_PluginLookupBench
//
// "added_s" is an open's time over the open of the same project without
// missing plug-ins (measured first, in the same run); "libraries_opened" how
// many times an open loaded one of the libraries.

#include "BenchApplication.h"
#include "BenchSetUp.h"

#include "model/AudioMediator.h"
#include "trackgraph/AudioTrackGraph.h"
#include "trackgraph/InternalPluginFormat.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace
{
constexpr int numLibraries = 120;

BenchApplication* application = nullptr;

const juce::File countingLibrary (QUILLTONE_BENCH_LADSPA_DIR "/counts_its_loads.so");
const juce::File loadLog (QUILLTONE_BENCH_LADSPA_DIR "/counts_its_loads.log");

using Clock = std::chrono::steady_clock;

/** How many times this process has loaded one of the libraries: each load
    notes the loading process in the log. */
int libraryLoads()
{
    juce::StringArray lines;
    loadLog.readLines (lines);
    return (int) std::count (lines.begin(), lines.end(), juce::String ((juce::int64) getpid()));
}

/** The scratch folders of the run: the LADSPA collection, the settings
    (beside which the crash record is kept), the project files. */
struct Scratch
{
    Scratch()
    {
        ladspa.createDirectory();
        settings.createDirectory();
        projects.createDirectory();
    }

    ~Scratch() { root.deleteRecursively(); }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("plugin-lookup", {}, false);
    juce::File ladspa = root.getChildFile ("ladspa"), settings = root.getChildFile ("settings"), projects = root.getChildFile ("projects");
};

Scratch scratch;

/** A player with two tracks whose lists know the whole collection, and
    settings for the crash record. */
struct Project : BenchProject
{
    explicit Project (benchmark::State& state) : BenchProject (*application, 48000.0, 512)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "PluginLookupBench";
        options.filenameSuffix = "settings";
        options.folderName = scratch.settings.getFullPathName();
        properties.setStorageParameters (options);
        application->properties = &properties;

        mediator->showMessage = [this] (const juce::String&, const juce::String&) { ++warnings; };

        // A chain's two ends are the program's own processors.
        formats.addFormat (new InternalPluginFormat());

        for (int i = 0; i < 2; ++i)
        {
            auto* graph = player->addTrack (i);
            graph->showWarning = [this] (const juce::String&, const juce::String&) { ++warnings; };
            mediator->addTrackTree (i);
        }

        // The default chains: input, output and the two shipped plug-ins each.
        for (int i = 0; i < 500 && ! chainsComplete(); ++i)
            pumpMessages (10);

        if (! chainsComplete())
            BenchSetUp::fail (state, "the tracks' default chains did not load (are the shipped plug-ins in "
                                         + QltAssetManager::getCompiledPluginsDirectory().getFullPathName().toStdString() + "?)");

        auto& known = player->getKnownPluginList();
        juce::LADSPAPluginFormat format;

        for (auto& library : scratch.ladspa.findChildFiles (juce::File::findFiles, false, "*.so"))
        {
            juce::OwnedArray<juce::PluginDescription> found;
            known.scanAndAddFile (library.getFullPathName(), true, found, format);
        }

        const auto types = known.getTypes();
        const auto numLadspa = std::count_if (types.begin(), types.end(), [] (auto& t) { return t.pluginFormatName == "LADSPA"; });

        if (numLadspa != numLibraries * 8)
            BenchSetUp::fail (state, "the plug-in list knows " + std::to_string (numLadspa) + " LADSPA plug-ins, not "
                                         + std::to_string (numLibraries * 8));
    }

    ~Project() override { application->properties = nullptr; }

    bool chainsComplete() const
    {
        for (auto* graph : player->getTracks())
            if (graph->audioTrack.getNumNodes() < 4)
                return false;

        return true;
    }

    /** The project with that many missing plug-ins, half on each track. */
    juce::File fileWith (benchmark::State& state, int numMissing)
    {
        const auto file = scratch.projects.getChildFile ("missing-" + juce::String (numMissing) + ".qltxml");

        if (mediator->saveProject (file).failed())
        {
            BenchSetUp::fail (state, "the project could not be saved");
            return file;
        }

        auto project = juce::parseXML (file);
        auto* graphs = project != nullptr ? project->getChildByName ("FilterGraphs") : nullptr;

        for (int i = 0; i < numMissing && graphs != nullptr; ++i)
        {
            auto* graph = graphs->getChildByName ("FILTERGRAPH" + juce::String (i % 2));

            if (graph == nullptr)
                break;

            auto* filter = graph->createNewChildElement ("FILTER");
            filter->setAttribute ("uid", 100 + i);
            auto* plugin = filter->createNewChildElement ("PLUGIN");
            plugin->setAttribute ("name", "missing_" + juce::String (i));
            plugin->setAttribute ("format", "LADSPA");
            plugin->setAttribute ("uniqueId", juce::String::toHexString (20000 + i));
            plugin->setAttribute ("file", "/opt/elsewhere/lib/ladspa/missing_" + juce::String (i) + ".so");
        }

        if (graphs == nullptr || ! project->writeTo (file))
            BenchSetUp::fail (state, "the project with missing plug-ins could not be written");

        return file;
    }

    juce::ApplicationProperties properties;
    int warnings = 0;
};

/** The collection: copies of the library under names of their own, in the
    only folder of LADSPA_PATH. */
bool makeCollection (benchmark::State& state)
{
    if (! countingLibrary.existsAsFile())
    {
        BenchSetUp::fail (state, "the LADSPA library " + countingLibrary.getFullPathName().toStdString() + " is not built");
        return false;
    }

    for (int i = 0; i < numLibraries; ++i)
    {
        const auto copy = scratch.ladspa.getChildFile ("library_" + juce::String (i).paddedLeft ('0', 3) + ".so");

        if (! copy.existsAsFile() && ! countingLibrary.copyFileTo (copy))
        {
            BenchSetUp::fail (state, "the LADSPA library could not be copied to " + copy.getFullPathName().toStdString());
            return false;
        }
    }

    setenv ("LADSPA_PATH", scratch.ladspa.getFullPathName().toRawUTF8(), 1);
    return true;
}

//==============================================================================
/** Opening the project with that many missing plug-ins. */
void OpenWithMissingPlugins (benchmark::State& state)
{
    static std::map<int, double> secondsPerOpen;

    if (! makeCollection (state))
        return;

    Project project (state);
    const int numMissing = (int) state.range (0);
    const auto file = project.fileWith (state, numMissing);

    if (state.error_occurred())
        return;

    double seconds = 0.0;
    int loads = 0;

    for (auto _ : state)
    {
        const int loadsBefore = libraryLoads();
        project.warnings = 0;
        const auto start = Clock::now();

        if (project.mediator->loadProject (file).failed())
            BenchSetUp::fail (state, "the project did not open");

        const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();
        state.SetIterationTime (elapsed);
        seconds += elapsed;
        loads += libraryLoads() - loadsBefore;

        if (numMissing > 0 && project.warnings == 0)
            BenchSetUp::fail (state, "no plug-in was reported missing");

        pumpMessages (20);
    }

    const double iterations = (double) std::max ((benchmark::IterationCount) 1, state.iterations());
    secondsPerOpen[numMissing] = seconds / iterations;
    state.counters["libraries_opened"] = loads / iterations;

    if (auto none = secondsPerOpen.find (0); none != secondsPerOpen.end() && numMissing > 0)
        state.counters["added_s"] = secondsPerOpen[numMissing] - none->second;
}

BENCHMARK (OpenWithMissingPlugins)->Arg (0)->Arg (20)->Arg (200)->Unit (benchmark::kMillisecond)->UseManualTime()->MinTime (2.0);
} // namespace

int main (int argc, char** argv)
{
    // Only this program writes the libraries' log.
    loadLog.deleteFile();
    return runBenchmarks (argc, argv, application);
}
