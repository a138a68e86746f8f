/*
 * Checks the `Envelope` template with double x values and with int sample indices. A typical case
 * builds an envelope from a list of pairs, runs one operation on it, and compares the points,
 * flattened back to pairs of doubles, with a literal list. The operations run from lookup and
 * editing through storage in a `ValueTree` to conversion, simplification and copying. Notification
 * tests attach a `ChangeCounter`, whose `take()` delivers posted messages before it reads the
 * count, so calls made between two takes are judged together.
 */
#include "model/Envelope.h"

#include "ChangeCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using Env = Envelope<double, double>;
using IndexEnv = Envelope<int, double>;

// Points go in through `addPoint` in list order, so a repeated x in the list ends up in the order
// written. The interpolation mode is passed on unchecked, which lets tests use odd modes such as 7
// or -1.
template <typename E>
E makeEnvelope (int mode, std::initializer_list<std::pair<double, double>> pts)
{
    E env (mode);

    // The cast takes the envelope's own x type from `getLastX()`, so one list type serves both
    // aliases. For `IndexEnv` it cuts off any fraction.
    for (auto& [x, y] : pts)
        env.addPoint ((decltype (env.getLastX())) x, y);

    return env;
}

// Widens x to double, so int and double envelopes can be compared with the same kind of expected
// list. The result is a copy and stays valid after the envelope changes.
template <typename E>
std::vector<std::pair<double, double>> pointsOf (const E& env)
{
    std::vector<std::pair<double, double>> result;

    for (auto& p : env.getPoints())
        result.emplace_back ((double) p.x, p.y);

    return result;
}
} // namespace

TEST (Envelope, TheAudioThreadsLookupNeverWaitsForAnEdit)
{
    Env env (1);
    env.addPoint (0.0, 0.0);
    env.addPoint (1.0, 1.0);

    // A sentinel outside the curve's 0 to 1 range shows whether the lookup wrote a result.
    double value = -1.0;
    ASSERT_TRUE (env.tryGetValueAt (0.25, value));
    EXPECT_DOUBLE_EQ (value, 0.25);

    // While another thread holds the points, the lookup answers "not now" at once.
    juce::WaitableEvent held, release;
    // The lock must be held by a second thread: a JUCE critical section is re-entrant, so holding
    // it on the test's own thread would not block the lookup.
    std::thread editor ([&] {
        const juce::ScopedLock sl (env.getLock());
        held.signal();
        // The timeout bounds the wait, so the editor thread ends by itself if the signal never
        // comes.
        release.wait (10000);
    });

    // Without this wait the lookup could run before the editor thread owns the lock, and would
    // then succeed.
    ASSERT_TRUE (held.wait (10000));
    value = -1.0;
    EXPECT_FALSE (env.tryGetValueAt (0.5, value));
    EXPECT_DOUBLE_EQ (value, -1.0) << "the result is left alone";

    release.signal();
    // Joining guarantees that the scoped lock has been released before the lookup is tried again.
    editor.join();
    EXPECT_TRUE (env.tryGetValueAt (0.5, value));
    EXPECT_DOUBLE_EQ (value, 0.5);
}

TEST (Envelope, InsertsEqualXAfterExistingPoints)
{
    // `before` is the starting curve and `expectedIndex` the position `addPoint` must return. With
    // points at 0, 0.5, 0.5 and 1, a new point at 0.5 goes behind both equals, at index 3. An x
    // below the first point gives 0, and one beyond the last gives the old size.
    struct Case { std::initializer_list<std::pair<double, double>> before; double x, y; int expectedIndex; };
    const Case cases[] = {
        { {}, 0.3, 1.0, 0 },
        { { { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.0 } }, 0.5, 3.0, 2 },
        { { { 0.0, 0.0 }, { 0.5, 1.0 }, { 0.5, 2.0 }, { 1.0, 0.0 } }, 0.5, 3.0, 3 },
        { { { 0.0, 0.0 }, { 1.0, 0.0 } }, 0.0, 5.0, 1 },
        { { { 0.0, 0.0 }, { 1.0, 0.0 } }, -1.0, 5.0, 0 },
        { { { 0.0, 0.0 }, { 1.0, 0.0 } }, 2.0, 5.0, 2 },
    };

    for (auto& c : cases)
    {
        auto env = makeEnvelope<Env> (1, c.before);
        EXPECT_EQ (env.addPoint (c.x, c.y), c.expectedIndex);
    }

    // The value at a shared x is the one inserted last.
    auto env = makeEnvelope<Env> (1, { { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.0 } });
    // The curve now holds y 1 and then y 3 at x 0.5. Both the linear and the step lookup must take
    // the later one.
    env.addPoint (0.5, 3.0);
    EXPECT_DOUBLE_EQ (env.getValueAt (0.5), 3.0);
    env.setInterpolation (0);
    EXPECT_DOUBLE_EQ (env.getValueAt (0.5), 3.0);
}

TEST (Envelope, LooksUpValuesInEveryMode)
{
    // An initializer list only refers to its elements. Table rows that copy these lists are
    // readable just as long as these variables live.
    const auto peak = { std::pair { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.0 } };
    const auto ramp3 = { std::pair { 0.0, 0.0 }, { 1.0, 1.0 }, { 2.0, 2.0 } };
    const auto ramp4 = { std::pair { 0.0, 0.0 }, { 1.0, 1.0 }, { 2.0, 2.0 }, { 3.0, 3.0 } };
    // The slope here is 10 per unit of x, far outside the range allowed for a tangent.
    const auto steep = { std::pair { 0.0, 0.0 }, { 0.1, 1.0 }, { 0.2, 2.0 } };

    // The cubic numbers follow from the Hermite midpoint: the mean of the two values plus an
    // eighth of the left tangent minus the right one. For `ramp3` at 0.5 that is 0.5 + (0 - 1) / 8
    // = 0.375, and at 1.5 it is 1.5 + (1 - 0) / 8 = 1.625. `steep` also gives 0.375, which shows
    // its slope of 10 cut to 1 and the tangent not scaled by the segment's width of 0.1.
    struct Case { std::initializer_list<std::pair<double, double>> pts; int mode; double x, expected; };
    const Case cases[] = {
        // empty and single point
        { {}, 1, 0.5, 20.0 },                 { {}, 2, -3.0, 20.0 },
        { { { 0.4, 0.7 } }, 2, 0.0, 0.7 },    { { { 0.4, 0.7 } }, 0, 9.0, 0.7 },
        // outside the ends
        { peak, 1, -1.0, 0.0 },               { peak, 2, 4.0, 0.0 },
        // step
        { peak, 0, 0.25, 0.0 },               { peak, 0, 0.75, 1.0 },
        // linear, and modes other than 0 and 2 behave linearly
        { peak, 1, 0.25, 0.5 },               { peak, 7, 0.25, 0.5 },     { peak, -1, 0.75, 0.5 },
        // cubic: a peak gets flat tangents
        { peak, 2, 0.25, 0.5 },
        // cubic: flat ends, tangent 1 in the middle
        { ramp3, 2, 0.5, 0.375 },             { ramp3, 2, 1.5, 1.625 },
        { ramp4, 2, 1.5, 1.5 },
        // cubic: slope means outside [-1, 1] are clamped
        { steep, 2, 0.05, 0.375 },
    };

    for (auto& c : cases)
    {
        auto env = makeEnvelope<Env> (c.mode, c.pts);
        // The tolerance absorbs rounding in the interpolation; the expected values themselves are
        // exact fractions or stored values.
        EXPECT_NEAR (env.getValueAt (c.x), c.expected, 1e-12) << "mode " << c.mode << " at " << c.x;
    }
}

TEST (Envelope, SampleIndexEnvelopeInterpolatesWithIntegerDistances)
{
    auto env = makeEnvelope<IndexEnv> (1, { { 0, 100.0 }, { 1024, 200.0 }, { 2048, 200.0 } });
    // 512 / 1024 must be worked out in floating point. An integer division would give 0 and return
    // 100 instead of 150.
    EXPECT_DOUBLE_EQ (env.getValueAt (512), 150.0);
    EXPECT_DOUBLE_EQ (env.getValueAt (3000), 200.0);
    EXPECT_EQ (env.getLastX(), 2048);
    EXPECT_EQ (env.getValueRange(), juce::Range<double> (100.0, 200.0));

    // With no points, the last x is 0 and the value range is the default empty one, so callers
    // need no check of their own.
    IndexEnv empty (1);
    EXPECT_EQ (empty.getLastX(), 0);
    EXPECT_EQ (empty.getValueRange(), juce::Range<double>());
}

TEST (Envelope, CubicLookupStaysFiniteAtAVerticalStep)
{
    // Two points at one x followed by a segment: the steep neighbour must
    // clamp the tangent, not poison the value.
    auto env = makeEnvelope<Env> (2, { { 0.0, 0.0 }, { 0.5, 0.0 }, { 0.5, 1.0 }, { 1.0, 2.0 } });
    // The samples cover the segment before the step, the step itself and the segment after it,
    // whose left tangent has the vertical step as a neighbour.
    for (double x : { 0.25, 0.5, 0.6, 0.75, 0.99 })
        EXPECT_TRUE (std::isfinite (env.getValueAt (x))) << x;

    // At the shared x the later point wins, as in linear mode. A lookup at NaN falls through to
    // the last point's value, 2.0.
    EXPECT_DOUBLE_EQ (env.getValueAt (0.5), 1.0);
    EXPECT_DOUBLE_EQ (env.getValueAt (std::numeric_limits<double>::quiet_NaN()), 2.0);
}

TEST (Envelope, MovesInnerPointsBetweenNeighboursAndEndPointsOnlyVertically)
{
    // This is the machine epsilon of double. Near 1.0 the subtraction is exactly representable, so
    // the limits can be compared with `EXPECT_EQ` rather than with a tolerance.
    constexpr double eps = 2.220446049250313e-16;

    struct Case { int index; double x, y; double expectedX, expectedY; };
    const Case cases[] = {
        { 0, 0.3, 0.9, 0.0, 0.9 },           // first point keeps its x
        { 2, 0.2, 0.4, 1.0, 0.4 },           // last point keeps its x
        { 1, 5.0, 0.1, 1.0 - eps, 0.1 },     // limited below the next point
        { 1, -5.0, 0.2, 0.0 + eps, 0.2 },    // limited above the previous point
        { 1, 0.7, 0.3, 0.7, 0.3 },
    };

    for (auto& c : cases)
    {
        // A fresh curve for each row keeps one move from shifting the neighbours that limit the
        // next.
        auto env = makeEnvelope<Env> (1, { { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.0 } });
        env.movePoint (c.index, c.x, c.y);
        EXPECT_EQ (env.getPoints()[c.index].x, c.expectedX) << c.index << " to " << c.x;
        EXPECT_EQ (env.getPoints()[c.index].y, c.expectedY);
    }

    // A time that is not a number keeps the point's time.
    auto env = makeEnvelope<Env> (1, { { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.0 } });
    // Only the time is refused: the new y of 0.4 is still taken.
    env.movePoint (1, std::numeric_limits<double>::quiet_NaN(), 0.4);
    EXPECT_EQ (env.getPoints()[1].x, 0.5);
    EXPECT_EQ (env.getPoints()[1].y, 0.4);

    // With int x there is no small gap to a neighbour: the point may land exactly on 100 or 0. The
    // order stays non-decreasing, but two points can then share an x.
    auto indexEnv = makeEnvelope<IndexEnv> (1, { { 0, 0.0 }, { 50, 1.0 }, { 100, 0.0 } });
    indexEnv.movePoint (1, 500, 2.0);
    EXPECT_EQ (indexEnv.getPoints()[1].x, 100);
    indexEnv.movePoint (1, -500, 2.0);
    EXPECT_EQ (indexEnv.getPoints()[1].x, 0);
}

TEST (Envelope, InvalidMovesAndEndPointRemovalsChangeNothingButStillNotify)
{
    auto env = makeEnvelope<Env> (1, { { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.0 } });
    const auto before = pointsOf (env);
    // Attached after the curve is built, so only the edits below can be counted.
    ChangeCounter counter (env);

    // Indices -1 and 3 lie just outside the three points. Listeners still hear about a refused
    // move, so one must not take a message as proof of a change.
    env.movePoint (-1, 0.5, 0.5);
    EXPECT_EQ (counter.take(), 1);
    env.movePoint (3, 0.5, 0.5);
    EXPECT_EQ (counter.take(), 1);
    env.removePoint (0);
    EXPECT_EQ (counter.take(), 1);
    env.removePoint (2);
    env.removePoint (-4);
    env.removePoint (17);
    // Change messages are asynchronous and pending ones merge, so three calls in a row may arrive
    // as a single message. Only the lower bound is certain.
    EXPECT_GE (counter.take(), 1);
    EXPECT_EQ (pointsOf (env), before);

    // Index 1 is the one inner point, so this removal does take effect.
    env.removePoint (1);
    EXPECT_EQ (counter.take(), 1);
    EXPECT_EQ (pointsOf (env), (std::vector<std::pair<double, double>> { { 0.0, 0.0 }, { 1.0, 0.0 } }));

    // Two points are the floor.
    env.removePoint (1);
    EXPECT_EQ (env.size(), 2);
    EXPECT_EQ (counter.take(), 1);

    // addPoint alone sends nothing.
    env.addPoint (0.5, 0.5);
    EXPECT_EQ (counter.take(), 0);
}

TEST (Envelope, WritesAndReadsTreesWithAndWithoutUndo)
{
    // The rows cover a tree with more children than points, one with fewer, an empty tree and an
    // empty envelope, so a write has to remove, add and overwrite nodes.
    struct Case { int existingChildren; int points; bool undo; };
    const Case cases[] = { { 5, 3, false }, { 5, 3, true }, { 3, 5, false }, { 3, 5, true }, { 0, 4, true }, { 2, 0, true } };

    for (auto& c : cases)
    {
        juce::UndoManager undo;
        juce::ValueTree parent (IDs::Pitch);

        for (int i = 0; i < c.existingChildren; ++i)
            parent.appendChild (juce::ValueTree (IDs::Point).setProperty (IDs::time, 9.0, nullptr)
                                                             .setProperty (IDs::value, 9.0, nullptr), nullptr);

        // A plain `ValueTree` copy would share the node and change along with it; `createCopy()`
        // keeps the old content for the comparison after undo.
        const auto original = parent.createCopy();
        Env env (1);

        for (int i = 0; i < c.points; ++i)
            env.addPoint (i / 4.0, i * 0.1);

        // The setup above bypassed the undo manager, so this transaction holds nothing but the
        // write.
        undo.beginNewTransaction();
        env.writeToValueTree (parent, c.undo ? &undo : nullptr);

        // The child count must match exactly, as a leftover child would be read back as an extra
        // point. This also makes the indexing below valid.
        ASSERT_EQ (parent.getNumChildren(), c.points);
        for (int i = 0; i < c.points; ++i)
        {
            EXPECT_EQ (parent.getChild (i).getType(), IDs::Point);
            // Exact comparison is right here, because the tree holds doubles and has not yet been
            // turned into text.
            EXPECT_EQ ((double) parent.getChild (i)[IDs::time], i / 4.0);
            EXPECT_EQ ((double) parent.getChild (i)[IDs::value], i * 0.1);
        }

        Env read (1);
        read.readFromValueTree (parent);
        EXPECT_EQ (pointsOf (read), pointsOf (env));

        // The same tree after a trip through XML text, as a saved project
        // (the text keeps 15 significant digits).
        Env reloaded (1);
        reloaded.readFromValueTree (juce::ValueTree::fromXml (parent.toXmlString()));
        ASSERT_EQ (reloaded.size(), c.points);
        for (int i = 0; i < c.points; ++i)
        {
            EXPECT_NEAR (reloaded.getPoints()[i].x, env.getPoints()[i].x, 1e-14);
            EXPECT_NEAR (reloaded.getPoints()[i].y, env.getPoints()[i].y, 1e-14);
        }

        // A write given no undo manager must leave the history empty, while one with it must be
        // revertible in a single step.
        EXPECT_EQ (undo.canUndo(), c.undo);
        if (c.undo)
        {
            undo.undo();
            EXPECT_TRUE (parent.isEquivalentTo (original));
        }
    }
}

TEST (Envelope, ReadingTakesChildrenInOrderWithMissingPropertiesAsZero)
{
    // The children test three things at once: a missing value, a node of another type and numbers
    // that are not finite.
    juce::ValueTree parent (IDs::Amplitude);
    parent.appendChild (juce::ValueTree (IDs::Point).setProperty (IDs::time, 0.2, nullptr), nullptr);
    parent.appendChild (juce::ValueTree ("Other").setProperty (IDs::value, 0.7, nullptr), nullptr);
    parent.appendChild (juce::ValueTree (IDs::Point).setProperty (IDs::time, "nan", nullptr)
                                                     .setProperty (IDs::value, "inf", nullptr), nullptr);

    auto env = makeEnvelope<Env> (1, { { 0.0, 1.0 }, { 0.1, 1.0 }, { 0.2, 1.0 }, { 0.3, 1.0 }, { 0.4, 1.0 } });
    env.readFromValueTree (parent);
    // The five old points are replaced, not merged. The node type is not checked, "nan" and "inf"
    // become 0, and the points stay in child order even though x falls from 0.2 to 0.
    EXPECT_EQ (pointsOf (env), (std::vector<std::pair<double, double>> { { 0.2, 0.0 }, { 0.0, 0.7 }, { 0.0, 0.0 } }));

    juce::ValueTree indexParent (IDs::Pitch);
    indexParent.appendChild (juce::ValueTree (IDs::Point).setProperty (IDs::time, 12.9, nullptr)
                                                          .setProperty (IDs::value, 440.0, nullptr), nullptr);
    IndexEnv indexEnv (1);
    // The time 12.9 is truncated to 12, not rounded to 13.
    indexEnv.readFromValueTree (indexParent);
    EXPECT_EQ (indexEnv.getPoints()[0].x, 12);

    indexEnv.writeToValueTree (indexParent, nullptr);
    // Writing back must store the index as an int, replacing the double that was in the tree.
    EXPECT_TRUE (indexParent.getChild (0)[IDs::time].isInt());
}

TEST (Envelope, ReadingDuringItsOwnWriteLeavesThePointsAlone)
{
    // A tree listener that reads the tree back while the envelope writes it, as
    // the gesture's property mirror does.
    struct ReadBack : juce::ValueTree::Listener
    {
        // Points to the envelope under test without owning it; it must be set before the listener
        // is attached.
        Env* env = nullptr;
        juce::ValueTree parent;
        int calls = 0;

        // Reads from inside the write, when the tree may be only partly updated. Taking those
        // points would destroy the data still being written.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++calls; env->readFromValueTree (parent); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++calls; env->readFromValueTree (parent); }
    };

    auto env = makeEnvelope<Env> (1, { { 0.0, 0.1 }, { 0.5, 0.2 }, { 1.0, 0.3 } });
    ReadBack listener;
    listener.env = &env;
    listener.parent = juce::ValueTree (IDs::Pitch);
    // One child with another value against three points ensures that the write has something to
    // change.
    listener.parent.appendChild (juce::ValueTree (IDs::Point).setProperty (IDs::time, 0.0, nullptr)
                                                              .setProperty (IDs::value, 0.9, nullptr), nullptr);
    listener.parent.addListener (&listener);

    env.writeToValueTree (listener.parent, nullptr);

    // Guards against an empty success: without a callback the points would survive trivially.
    EXPECT_GT (listener.calls, 0);
    EXPECT_EQ (pointsOf (env), (std::vector<std::pair<double, double>> { { 0.0, 0.1 }, { 0.5, 0.2 }, { 1.0, 0.3 } }));
    // The tree keeps only a pointer to its listener, so it is detached before the listener goes
    // out of scope.
    listener.parent.removeListener (&listener);
}

TEST (Envelope, ConvertsToASampleIndexEnvelope)
{
    auto source = makeEnvelope<Env> (2, { { 0.0, 0.0 }, { 0.2999, 0.5 }, { 0.5, 0.25 }, { 1.0, 1.0 } });
    // Each x is scaled by 1000 and truncated, so 0.2999 becomes 299. Each y maps from 0..1 to
    // 100..300, so 0.25 becomes 100 + 0.25 * 200 = 150.
    IndexEnv converted (source, 1000, 100.0, 300.0);

    EXPECT_EQ (converted.getInterpolation(), 2);
    EXPECT_EQ (pointsOf (converted),
               (std::vector<std::pair<double, double>> { { 0, 100.0 }, { 299, 200.0 }, { 500, 150.0 }, { 1000, 300.0 } }));
}

TEST (Envelope, SimplifyingCopyKeepsOnlyThePointsItNeeds)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> source;
        double tolerance;
        std::vector<std::pair<double, double>> expected;
    };

    // In "peak kept" the line between the ends misses the middle by 1, so that point stays; 0.48
    // is then only 0.02 off the new line and goes. In the wobble, 0.55 is 0.05 off: dropped at
    // tolerance 0.1, kept at 0. A single source point comes out twice, as both start and end.
    const Case cases[] = {
        { "straight line", { { 0, 0 }, { 0.25, 0.25 }, { 0.5, 0.5 }, { 0.75, 0.75 }, { 1, 1 } }, 0.1, { { 0, 0 }, { 1, 1 } } },
        { "single point", { { 0.3, 0.6 } }, 0.1, { { 0.3, 0.6 }, { 0.3, 0.6 } } },
        { "flat", { { 0, 0.5 }, { 0.5, 0.5 }, { 1, 0.5 } }, 0.1, { { 0, 0.5 }, { 1, 0.5 } } },
        { "peak kept", { { 0, 0 }, { 0.25, 0.48 }, { 0.5, 1 }, { 0.75, 0.52 }, { 1, 0 } }, 0.1, { { 0, 0 }, { 0.5, 1 }, { 1, 0 } } },
        { "small wobble dropped", { { 0, 0 }, { 0.5, 0.55 }, { 1, 1 } }, 0.1, { { 0, 0 }, { 1, 1 } } },
        { "zero tolerance keeps every corner", { { 0, 0 }, { 0.5, 0.55 }, { 1, 1 } }, 0.0, { { 0, 0 }, { 0.5, 0.55 }, { 1, 1 } } },
    };

    for (auto& c : cases)
    {
        Env source (1);
        for (auto& [x, y] : c.source)
            source.addPoint (x, y);

        Env simplified (source, c.tolerance);
        EXPECT_EQ (pointsOf (simplified), c.expected) << c.name;
        EXPECT_EQ (simplified.getInterpolation(), 1);
    }

    // Several source points at one x cannot loop forever.
    auto stacked = makeEnvelope<Env> (1, { { 0, 0 }, { 0.5, 0 }, { 0.5, 1 }, { 0.5, 0 }, { 1, 0 } });
    // Zero tolerance with a vertical stack can never be matched by a line, so the size bound of 2
    // + 5 proves that the search ends.
    Env simplified (stacked, 0.0);
    EXPECT_LE (simplified.size(), 2 + stacked.size());
}

TEST (Envelope, CopiesAssignsAndMapsPoints)
{
    auto source = makeEnvelope<Env> (2, { { 0.0, 0.2 }, { 1.0, 0.4 } });

    Env copy (source);
    EXPECT_EQ (pointsOf (copy), pointsOf (source));
    EXPECT_EQ (copy.getInterpolation(), 2);

    Env target (0);
    ChangeCounter counter (target);
    // Assignment must replace the contents and keep the object's identity: the reference still
    // finds `target`, and its listener stays attached.
    juce::WeakReference<Env> weak (&target);
    target = source;
    EXPECT_EQ (pointsOf (target), pointsOf (source));
    EXPECT_EQ (target.getInterpolation(), 2);
    EXPECT_EQ (weak.get(), &target);
    // Assignment is silent, whereas `setPointsFrom` and `clear` below each announce themselves.
    EXPECT_EQ (counter.take(), 0);

    // The function is applied to y alone; x is carried over unchanged.
    target.setPointsFrom (source, [] (double y) { return y * 10.0; });
    EXPECT_EQ (pointsOf (target), (std::vector<std::pair<double, double>> { { 0.0, 2.0 }, { 1.0, 4.0 } }));
    EXPECT_EQ (counter.take(), 1);

    target.clear();
    EXPECT_EQ (target.size(), 0);
    EXPECT_EQ (counter.take(), 1);
}

TEST (Envelope, WeakReferencesClearWhenDestroyed)
{
    // Declared outside the block so that it outlives the envelope and can be asked afterwards.
    juce::WeakReference<Env> weak;
    {
        Env env (1);
        weak = &env;
        EXPECT_EQ (weak.get(), &env);
    }
    EXPECT_EQ (weak.get(), nullptr);
}
