// Large projects: a generated project whose gestures are copies of one
// oscillator gesture (a quarter-second glide) spread over one minute, on two
// tracks, at 1 000, 10 000 and 50 000 gestures. Measured: opening it (read,
// check, build every gesture and voice), also with every UUID written twice;
// saving it; tearing it down as a program ends (the model first, or as the
// application quits); deleting every gesture as one undo step, then undoing
// and redoing that, also while an audio thread renders or with the drawing
// area showing the gestures; a lasso drawn over the whole piece on the
// canvas; and rendering the minute to a WAV file. And the memory the process
// holds with 10 000 gestures loaded.
//
// Gestures of one recorded sound (a 5 s take in the recordings folder of a
// scratch home) at 2 000 and 10 000: an automata launch that makes them, its
// undo and redo, then deleting them all, that undo and that redo, with the
// process's memory at its peak over the six and after them. Goal: undoing or
// redoing any of them takes no longer than the edit itself.
//
// Goals on one core: 10 000 gestures open in under 1 s and save in under
// 0.5 s, ten times the gestures never cost much more than ten times the time,
// tearing a project down takes less time than opening it did, and the loaded
// 10 000-gesture project holds under 200 MB.
//
//   taskset -c 0 build/bin/bench_LargeProjectBench
//
// "growth" is each size's time over the time of the size before it in the
// same run (10 times the gestures from 1 000 to 10 000, 5 times from 10 000 to
// 50 000); "per_gesture_us" shows the same on one scale.
//
// The memory figures are the process's own (resident set before the load, its
// peak during the load, and after it): they are read first thing, before any
// other benchmark has grown the heap, so run the memory benchmark alone or
// first (it is registered first).

#include "BenchApplication.h"
#include "BenchSetUp.h"

#include "automata/AutomataLaunch.h"
#include "automata/AutomataSettingsView.h"
#include "canvas/DisplayArea.h"
#include "canvas/DisplayGestures.h"
#include "engine/SoundsPlayer.h"
#include "engine/analysis/AudioMosaic.h"
#include "model/AudioMediator.h"
#include "model/QltAssetManager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <stdlib.h>
#include <time.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double pieceSeconds = 60.0;
constexpr double gestureSeconds = 0.25;

BenchApplication* application = nullptr;

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** The processor time the process has used so far, all its threads, in seconds. */
double processorSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

/** Sets "per_gesture_us" and "growth" from the mean time of one iteration;
    series names one line of sizes (a benchmark, with its other arguments). */
void reportGrowth (benchmark::State& state, const std::string& series, double totalSeconds)
{
    static std::map<std::string, double> previous;
    const double seconds = totalSeconds / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());

    state.counters["per_gesture_us"] = seconds * 1.0e6 / (double) state.range (0);

    if (auto found = previous.find (series); found != previous.end() && found->second > 0.0)
        state.counters["growth"] = seconds / found->second;

    previous[series] = seconds;
}

/** One line of /proc/self/status ("VmRSS", "VmHWM"), in megabytes. */
double processMemoryMB (const char* key)
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith (juce::String (key) + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;

    return 0.0;
}

/** Starts the peak ("VmHWM") afresh from the current resident set. */
void resetPeakMemory()
{
    juce::File ("/proc/self/clear_refs").replaceWithText ("5");
}

/** The generated project files, one per size and kind, written on first
    demand and removed when the program ends. */
struct ProjectFiles
{
    ~ProjectFiles() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("large-projects", {}, false);
};

ProjectFiles projectFiles;

/** A project model and a player with two tracks. */
struct Project : BenchProject
{
    Project() : BenchProject (*application, rate, blockSize)
    {
        player->addTrack (0);
        player->addTrack (1);
        mediator->addTrackTree (0);
        mediator->addTrackTree (1);

        // Messages go to standard error; a bench has no one to read a dialog.
        mediator->showMessage = [] (const juce::String& title, const juce::String& message)
        { std::fprintf (stderr, "%s: %s\n", title.toRawUTF8(), message.toRawUTF8()); };
    }

    /** The project file with that many gestures: one drawn gesture saved, its
        element copied with fresh UUIDs (each used twice when repeated, the
        second time in capitals), names and start times. */
    juce::File fileWith (benchmark::State& state, int numGestures, bool repeated = false)
    {
        auto& folder = projectFiles.folder;
        auto file = folder.getChildFile ("large-" + juce::String (numGestures) + (repeated ? "-repeated" : "") + ".qltxml");

        if (file.existsAsFile())
            return file;

        folder.createDirectory();
        empty();

        juce::Array<juce::Point<float>> glide;
        glide.add ({ 0.0f, 60.0f });
        glide.add ({ (float) gestureSeconds / 2, 64.0f });
        glide.add ({ (float) gestureSeconds, 62.0f });
        if (mediator->createGestureFromDrawing ({ "Basic/Sine.txt", QltAssetManager::SynthesisLib }, glide) == nullptr)
        {
            BenchSetUp::fail (state, "no gesture could be drawn (is the synthesis library in "
                                         + QltAssetManager::getSynthesisLibraryDirectory().getFullPathName().toStdString() + "?)");
            return {};
        }

        const auto single = folder.getChildFile ("single.qltxml");
        mediator->saveProject (single);
        auto xml = juce::parseXML (single);
        auto* gestures = xml->getChildByName ("Gestures");
        const std::unique_ptr<juce::XmlElement> model (new juce::XmlElement (*gestures->getFirstChildElement()));
        gestures->deleteAllChildElements();

        const double spacing = (pieceSeconds - gestureSeconds) / juce::jmax (1, numGestures - 1);
        juce::String uuid;

        // Last first: prepending is quick, appending walks the whole list.
        for (int i = numGestures; --i >= 0;)
        {
            if (! repeated || i % 2 == 1)
                uuid = juce::Uuid().toString();

            auto* copy = new juce::XmlElement (*model);
            copy->setAttribute ("UUID", repeated && i % 2 == 1 ? uuid.toUpperCase() : uuid);
            copy->setAttribute ("DisplayName", i == 0 ? juce::String ("Sine") : "Sine-" + juce::String (i));
            copy->setAttribute ("CueTime", i * spacing);
            copy->setAttribute ("AssignedTrack", i % 2);
            gestures->prependChildElement (copy);
        }

        xml->writeTo (file);
        empty();
        return file;
    }

    /** The open project emptied: no gesture, no undo history. */
    void empty()
    {
        mediator->clearGestures();
        mediator->getUndoManager().clearUndoHistory();
    }

    void open (const juce::File& file, benchmark::State& state)
    {
        if (mediator->loadProject (file).failed() || mediator->getGestures().isEmpty())
            BenchSetUp::fail (state, "the project " + file.getFullPathName().toStdString() + " did not load");
    }
};

/** The project with a drawing area of 1600 × 900 pixels over it, as the
    main window shows it: every gesture is a component on its canvas. */
struct ProjectOnScreen : Project
{
    ProjectOnScreen()
    {
        area = std::make_unique<DisplayArea>();
        area->setSize (1600, 900);
        application->displayArea = area.get();
    }

    ~ProjectOnScreen() override
    {
        application->displayArea = nullptr;
        area.reset();
    }

    std::unique_ptr<DisplayArea> area;
};

/** Renders blocks on a thread of its own, back to back, as a busy audio
    device would, while the message thread edits the project. */
struct AudioThread
{
    explicit AudioThread (SoundsPlayer& p) : player (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        stopping = true;
        thread.join();
    }

    void run()
    {
        juce::AudioBuffer<float> block (2, blockSize);

        while (! stopping)
        {
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, blockSize));

            if (player.getPlayheadPosition() > pieceSeconds)
                player.setPlayheadPosition (0.0);
        }
    }

    SoundsPlayer& player;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

//==============================================================================
/** The process's memory around opening the 10 000-gesture project. */
void LoadedMemory (benchmark::State& state)
{
    Project project;
    const auto file = project.fileWith (state, (int) state.range (0));

    for (auto _ : state)
    {
        state.PauseTiming();
        project.empty();
        const double before = processMemoryMB ("VmRSS");
        resetPeakMemory();
        state.ResumeTiming();

        project.open (file, state);

        state.counters["before_MB"] = before;
        state.counters["peak_MB"] = processMemoryMB ("VmHWM");
        state.counters["held_MB"] = processMemoryMB ("VmRSS");
    }
}

/** Arguments: gestures, repeated (1: every UUID written twice, so that the
    load gives every second gesture a new one). "cpu_ms" is the processor
    time the load took (all threads): beside the time, it tells a busy
    machine's share of a core from the program's own work. */
void Load (benchmark::State& state)
{
    Project project;
    const bool repeated = state.range (1) != 0;
    const auto file = project.fileWith (state, (int) state.range (0), repeated);
    double total = 0.0, processor = 0.0;

    for (auto _ : state)
    {
        project.empty();
        const double processorStart = processorSeconds();
        const auto start = Clock::now();
        project.open (file, state);
        const double seconds = secondsSince (start);
        processor += processorSeconds() - processorStart;
        state.SetIterationTime (seconds);
        total += seconds;
    }

    state.counters["cpu_ms"] = processor * 1000.0 / (double) state.iterations();
    reportGrowth (state, "Load/" + std::to_string (state.range (1)), total);
}

/** The project torn down after it was opened, as a program ends. Arguments:
    gestures, order (0: the project model goes first while the player still
    runs, as a program that ends with its model does; 1: as the application
    quits: the main content empties the project, then the player goes, then
    the model). The iteration time is the teardown alone; "load_ms" is the
    opening before it and "over_load" the teardown's share of it. */
void Teardown (benchmark::State& state)
{
    const bool quitting = state.range (1) != 0;
    const auto file = Project().fileWith (state, (int) state.range (0));
    double total = 0.0, loading = 0.0;

    for (auto _ : state)
    {
        auto project = std::make_unique<Project>();
        auto start = Clock::now();
        project->open (file, state);
        loading += secondsSince (start);

        start = Clock::now();

        if (quitting)
        {
            project->mediator->clearGestures();
            project->mediator->clearParamEnvelopeEditors();
        }
        else
        {
            // The application still hands the model out while it is destroyed.
            project->mediator.reset();
            application->mediator = nullptr;
        }

        project.reset();
        const double seconds = secondsSince (start);
        state.SetIterationTime (seconds);
        total += seconds;
    }

    const auto rounds = (double) state.iterations();
    state.counters["load_ms"] = loading * 1000.0 / rounds;
    state.counters["over_load"] = loading > 0.0 ? total / loading : 0.0;
    reportGrowth (state, "Teardown/" + std::to_string (state.range (1)), total);
}

void Save (benchmark::State& state)
{
    Project project;
    project.open (project.fileWith (state, (int) state.range (0)), state);
    const auto target = projectFiles.folder.getChildFile ("saved.qltxml");
    double total = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();

        if (project.mediator->saveProject (target).failed())
            BenchSetUp::fail (state, "the project was not saved");

        const double seconds = secondsSince (start);
        state.SetIterationTime (seconds);
        total += seconds;
    }

    reportGrowth (state, "Save", total);
}

/** Every gesture deleted as one undo step, the step undone, then redone; with
    the player rendering on an audio thread of its own when the second
    argument is 1, and with the drawing area showing the gestures when the
    third is. The iteration time is the sum of the three. */
void DeleteAllUndoRedo (benchmark::State& state)
{
    std::unique_ptr<Project> shown (state.range (2) != 0 ? new ProjectOnScreen() : new Project());
    auto& project = *shown;
    project.open (project.fileWith (state, (int) state.range (0)), state);
    auto& undo = project.mediator->getUndoManager();
    const auto numGestures = project.mediator->getGestures().size();
    double deleting = 0.0, undoing = 0.0, redoing = 0.0;

    std::unique_ptr<AudioThread> audio;

    if (state.range (1) != 0)
    {
        project.player->setState (SoundsPlayer::playing);
        audio = std::make_unique<AudioThread> (*project.player);
    }

    for (auto _ : state)
    {
        undo.beginNewTransaction();

        auto start = Clock::now();
        project.mediator->clearGestures();
        const double deleted = secondsSince (start);

        undo.beginNewTransaction();
        start = Clock::now();
        undo.undo();
        const double undone = secondsSince (start);

        if (project.mediator->getGestures().size() != numGestures)
            BenchSetUp::fail (state, "undo did not bring every gesture back");

        start = Clock::now();
        undo.redo();
        const double redone = secondsSince (start);

        if (! project.mediator->getGestures().isEmpty())
            BenchSetUp::fail (state, "redo did not delete every gesture");

        undo.undo();   // ready for the next round
        deleting += deleted;
        undoing += undone;
        redoing += redone;
        state.SetIterationTime (deleted + undone + redone);
    }

    audio.reset();
    project.player->setState (SoundsPlayer::stopped);

    const auto rounds = (double) state.iterations();
    state.counters["delete_s"] = deleting / rounds;
    state.counters["undo_s"] = undoing / rounds;
    state.counters["redo_s"] = redoing / rounds;
    reportGrowth (state, "DeleteAllUndoRedo/" + std::to_string (state.range (1)) + "/" + std::to_string (state.range (2)),
                  deleting + undoing + redoing);
}

/** A lasso drawn with the select tool over the whole piece shown on the
    canvas, from the press through twenty drags that grow it to the release:
    every gesture it surrounds is taken in, the drags adding a twentieth of
    them each. The iteration time is the whole lasso. */
void Lasso (benchmark::State& state)
{
    ProjectOnScreen project;
    project.open (project.fileWith (state, (int) state.range (0)), state);
    auto& canvas = *project.area->getDisplayGestures();
    canvas.resetView();
    canvas.updateGestureBounds();

    const auto event = [&canvas] (juce::Point<float> at, juce::Point<float> pressedAt, juce::ModifierKeys mods, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &canvas, &canvas, now, pressedAt, now, 1, dragged);
    };

    const juce::Point<float> corner (0.0f, 0.0f);
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    constexpr int steps = 20;
    double total = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        canvas.mouseDown (event (corner, corner, held, false));

        for (int i = 1; i <= steps; ++i)
        {
            const juce::Point<float> to ((float) canvas.getWidth() * (float) i / steps, (float) canvas.getHeight());
            canvas.mouseDrag (event (to, corner, held, true));
        }

        const juce::Point<float> end ((float) canvas.getWidth(), (float) canvas.getHeight());
        canvas.mouseUp (event (end, corner, {}, true));
        const double seconds = secondsSince (start);
        state.SetIterationTime (seconds);
        total += seconds;

        state.counters["selected"] = canvas.getLassoSelection().getNumSelected();

        if (canvas.getLassoSelection().getNumSelected() < project.mediator->getGestures().size() / 2)
            BenchSetUp::fail (state, "the lasso took in fewer gestures than expected");
    }

    reportGrowth (state, "Lasso", total);
}

/** The minute rendered to a WAV file, as the export command does. */
void RenderOneMinute (benchmark::State& state)
{
    Project project;
    project.open (project.fileWith (state, (int) state.range (0)), state);
    project.mediator->updateMaxOverlappingGestures();
    const auto target = projectFiles.folder.getChildFile ("minute.wav");
    double total = 0.0;

    const auto indexedBefore = project.player->getNumBlocksThroughTimeIndex();

    for (auto _ : state)
    {
        const auto start = Clock::now();
        const auto result = project.player->exportAudio (target, 0.0f);
        const double seconds = secondsSince (start);
        state.SetIterationTime (seconds);
        total += seconds;

        if (result.failed())
            BenchSetUp::fail (state, result.getErrorMessage().toStdString());
    }

    // The share of blocks that found their voices through the player's time
    // index rather than a walk of every voice.
    const double blocks = std::ceil (pieceSeconds * rate / blockSize) * (double) state.iterations();
    state.counters["x_realtime"] = pieceSeconds * (double) state.iterations() / total;
    state.counters["indexed_share"] = (double) (project.player->getNumBlocksThroughTimeIndex() - indexedBefore) / blocks;
    reportGrowth (state, "RenderOneMinute", total);
}

/** A take of 5 s as the recorder leaves it (a mono 16-bit WAV at 44.1 kHz: a
    sung line gliding between notes, with vibrato), in the recordings folder of
    a scratch home that the process uses from then on; removed at the end. */
struct RecordedTake
{
    RecordedTake()
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

        const auto file = QltAssetManager::getRecordedSoundsDirectory().getChildFile (sound.path);
        file.getParentDirectory().createDirectory();

        // Twenty sung notes with vibrato and a wavering pitch, a breath of
        // noise before every fourth, as a voice recorded into the program.
        constexpr double fileRate = 44100.0;
        const int length = (int) (5.0 * fileRate);
        const int noteLength = length / 20;
        juce::AudioBuffer<float> take (1, length);
        juce::Random random (7);
        double phase = 0.0, note = 57.0, waver = 0.0;

        for (int i = 0; i < length; ++i)
        {
            if (i % noteLength == 0)
                note = 50.0 + 19.0 * random.nextDouble();

            if (i % 441 == 0)
                waver = 0.6 * (random.nextDouble() - 0.5);

            const double t = i / fileRate;
            const bool breath = (i / noteLength) % 4 == 3 && i % noteLength < noteLength / 3;
            const double midics = note + waver + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 5.5 * t);
            phase += juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (midics - 69.0) / 12.0) / fileRate;
            const double voiced = 0.4 * std::sin (phase) + 0.15 * std::sin (2.0 * phase) + 0.05 * std::sin (3.0 * phase);
            take.setSample (0, i, (float) (breath ? 0.2 * (random.nextDouble() - 0.5) : voiced));
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (stream != nullptr ? wav.createWriterFor (stream.get(), fileRate, 1, 16, {}, 0)
                                                                           : nullptr);

        if (writer != nullptr)
        {
            stream.release();
            written = writer->writeFromAudioSampleBuffer (take, 0, length);
        }
    }

    ~RecordedTake() { home.deleteRecursively(); }

    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("recorded-take-home", {}, false);
    const AssetReference sound { "Snd1.wav", QltAssetManager::RecordedSounds };
    bool written = false;
};

/** Gestures of one recorded sound: an automata launch of that many elements
    (periodic sequence, constant timing, a tenth of a second each), its undo
    and redo, then every gesture deleted as one step, that undo and that
    redo; with the drawing area showing the gestures when the second argument
    is 1, as in the program. The iteration time is the sum of the six;
    "peak_MB" is the process's resident peak over them, "held_MB" what it
    holds after them (the launch redone, the deletion redone: the undo
    history keeps the gestures' nodes). */
void RecordedSoundLaunchUndoRedo (benchmark::State& state)
{
    static RecordedTake take;

    if (! take.written)
        return BenchSetUp::fail (state, "the recorded take could not be written");

    const int elements = (int) state.range (0);
    std::unique_ptr<Project> shown (state.range (1) != 0 ? new ProjectOnScreen() : new Project());
    auto& project = *shown;
    auto& mediator = *project.mediator;
    auto& undo = mediator.getUndoManager();
    auto* canvas = state.range (1) != 0 ? static_cast<ProjectOnScreen&> (project).area->getDisplayGestures() : nullptr;

    // The take is analysed once, before anything is measured, as it is by
    // the time the user launches the automata with it.
    const auto sample = mediator.getAudioMosaic (QltAssetManager::makeAssetPath (take.sound));

    for (int i = 0; i < 3000 && ! (sample->isAnalysed() || sample->hasFailed()); ++i)
        pumpMessages (10);

    if (! sample->isAnalysed())
        return BenchSetUp::fail (state, "the recorded take was not analysed");

    mediator.setSelectedSound (take.sound);
    AutomataSettingsView panel;
    AutomataSettingsData settings;
    settings.suiteType = "PERIODIC";
    settings.howManyElements = elements;
    settings.eventDuration = 0.1f;
    panel.setSettings (settings);

    std::map<std::string, double> seconds;
    double total = 0.0;

    const auto step = [&] (const char* name, const std::function<void()>& run, int gesturesAfter)
    {
        undo.beginNewTransaction();
        const auto start = Clock::now();
        run();
        const double took = secondsSince (start);
        seconds[name] += took;
        total += took;

        if (mediator.getGestures().size() != gesturesAfter)
            BenchSetUp::fail (state, std::string (name) + " left " + std::to_string (mediator.getGestures().size())
                                         + " gestures, not " + std::to_string (gesturesAfter));
        return took;
    };

    for (auto _ : state)
    {
        project.empty();
        const double before = processMemoryMB ("VmRSS");
        resetPeakMemory();
        double round = 0.0;

        round += step ("launch_s", [&] { AutomataLaunch::run (panel, mediator, canvas); }, elements);
        round += step ("undo_launch_s", [&] { undo.undo(); }, 0);
        round += step ("redo_launch_s", [&] { undo.redo(); }, elements);
        round += step ("delete_s", [&] { mediator.clearGestures(); }, 0);
        round += step ("undo_delete_s", [&] { undo.undo(); }, elements);
        round += step ("redo_delete_s", [&] { undo.redo(); }, 0);
        state.SetIterationTime (round);

        state.counters["before_MB"] = before;
        state.counters["peak_MB"] = processMemoryMB ("VmHWM");
        state.counters["held_MB"] = processMemoryMB ("VmRSS");
    }

    for (auto& [name, sum] : seconds)
        state.counters[name] = sum / (double) state.iterations();

    reportGrowth (state, "RecordedSoundLaunchUndoRedo/" + std::to_string (state.range (1)), total);
}

void sizes (benchmark::internal::Benchmark* b)
{
    b->ArgName ("gestures")->Arg (1000)->Arg (10000)->Arg (50000)->UseManualTime()->Unit (benchmark::kMillisecond);
}
} // namespace

BENCHMARK (LoadedMemory)->ArgName ("gestures")->Arg (10000)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (Load)
    ->ArgNames ({ "gestures", "repeated" })
    ->ArgsProduct ({ { 1000, 10000, 50000 }, { 0, 1 } })
    ->UseManualTime()
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (Teardown)
    ->ArgNames ({ "gestures", "quitting" })
    ->ArgsProduct ({ { 1000, 10000, 50000 }, { 0, 1 } })
    ->UseManualTime()
    ->Iterations (2)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (Save)->Apply (sizes)->Iterations (3);
BENCHMARK (DeleteAllUndoRedo)
    ->ArgNames ({ "gestures", "audio", "canvas" })
    ->ArgsProduct ({ { 1000, 10000, 50000 }, { 0, 1 }, { 0 } })
    ->ArgsProduct ({ { 1000, 10000, 50000 }, { 0 }, { 1 } })
    ->UseManualTime()
    ->Iterations (2)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (Lasso)->ArgName ("gestures")->Arg (1000)->Arg (10000)->UseManualTime()->Iterations (2)->Unit (benchmark::kMillisecond);
BENCHMARK (RenderOneMinute)->Apply (sizes)->Iterations (1);
BENCHMARK (RecordedSoundLaunchUndoRedo)
    ->ArgNames ({ "gestures", "canvas" })
    ->ArgsProduct ({ { 2000, 10000 }, { 0, 1 } })
    ->UseManualTime()
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return runBenchmarks (argc, argv, application);
}
