/*
 * Runs GraphHelper's builders, pad helpers and state helpers on real GStreamer elements and checks
 * the results, the logged text and the references left behind. A list builder takes descriptions
 * and a pointer that has to be null on entry, and stores the made elements back in the list, so
 * tests keep the list in a variable. Log checks note the file's size, run the call and read what
 * was added, with a flush on both sides because lines are queued. Reference checks compare counts
 * with those taken before the call, or with objects made by hand.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "GraphHelper.h"
#include "VexaGstLog.h"

namespace {

// Collects the ERROR lines the engine log gains while an instance lives.
class ErrorLines {
public:
    ErrorLines()
    {
        // Lines still queued would land behind the noted size and be taken for errors of this
        // instance.
        VexaGstLog::flush();
        m_start = QFile(lumi::test::engineLogPath()).size();
    }
    // Gives the bare messages of the new GraphHelper errors, oldest first. The start stays where
    // it was, so a second call returns the earlier lines again.
    QStringList take()
    {
        VexaGstLog::flush();
        QFile f(lumi::test::engineLogPath());
        f.open(QIODevice::ReadOnly);
        f.seek(m_start);
        QStringList out;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            // Level names are padded to eight characters and followed by a space, hence the four
            // spaces after ERROR.
            if (line.contains(QStringLiteral("] ERROR    GraphHelper:"))) {
                // Cuts at the first space after the place: "GraphHelper:createBin:120 failed to
                // create bin" leaves "failed to create bin".
                out << line.mid(line.indexOf(QLatin1Char(' '), line.indexOf(QStringLiteral("GraphHelper:"))) + 1);
            }
        }
        return out;
    }

private:
    qint64 m_start = 0;
};

class GraphHelperTest : public ::testing::Test {
protected:
    // Elements can be made only once GStreamer is initialised, and the log has to be running
    // before a helper writes to it.
    void SetUp() override { lumi::test::ensureEngine(); }
};

QList<ElementDescriptor> descriptions(std::initializer_list<const char*> names)
{
    QList<ElementDescriptor> list;
    for (const char* n : names) {
        list.append(ElementDescriptor(QString::fromLatin1(n)));
    }
    return list;
}

} // namespace

TEST_F(GraphHelperTest, PipelineFromDescriptionsReachesEndOfStream)
{
    QList<ElementDescriptor> list;
    ElementDescriptor src(QStringLiteral("videotestsrc"), QStringLiteral("src"));
    // The source ends the stream after 30 buffers; without a limit it would run on and no end of
    // stream would come.
    src.addProperty(QStringLiteral("num-buffers"), 30);
    src.addProperty(QStringLiteral("is-live"), false);
    ElementDescriptor caps(QStringLiteral("capsfilter"));
    caps.addProperty(QStringLiteral("caps"), "video/x-raw,format=I420,width=320,height=240,framerate=30/1");
    ElementDescriptor sink(QStringLiteral("fakesink"));
    // Without clock synchronisation the 30 frames pass at once instead of taking about one second
    // at 30 frames per second.
    sink.addProperty(QStringLiteral("sync"), false);
    list << src << caps << sink;

    GstElement* pipeline = nullptr;
    ASSERT_TRUE(GraphHelper::createTransformPipeline(&pipeline, list));
    ASSERT_NE(pipeline, nullptr);
    EXPECT_TRUE(GST_IS_PIPELINE(pipeline));
    // The builder wrote the made elements back into the caller's list.
    EXPECT_STREQ(GST_ELEMENT_NAME(list[0].getElement()), "src");
    // The property is a gint and g_object_get writes through the pointer unchecked, so the
    // variable's type has to match.
    gint buffers = 0;
    g_object_get(list[0].getElement(), "num-buffers", &buffers, nullptr);
    EXPECT_EQ(buffers, 30);
    EXPECT_TRUE(lumi::test::runToEos(pipeline));
    gst_object_unref(pipeline);
}

TEST_F(GraphHelperTest, BuilderFailuresResetTheOutPointerAndLogOneLine)
{
    struct Case {
        const char* what;
        std::function<bool(GstElement**)> build;
        // The messages in the order they are logged, innermost first, as an outer helper adds its
        // own when an inner one fails. An empty list thus gives three: for the check, the bin and
        // the transform bin.
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"unknown factory, element", [](GstElement** out) {
             auto l = descriptions({"no-such-element"});
             return GraphHelper::createElement(out, l.first());
         }, {"failed to create no-such-element"}},
        {"unknown factory inside a bin", [](GstElement** out) {
             auto l = descriptions({"queue", "no-such-element"});
             return GraphHelper::createBin(out, l);
         }, {"failed to create element [name: no-such-element]"}},
        {"link failure names both elements", [](GstElement** out) {
             // Raw audio and raw video share no caps, so the two cannot be linked. The names a and
             // v are given because the message uses them.
             QList<ElementDescriptor> l;
             l << ElementDescriptor(QStringLiteral("audiotestsrc"), QStringLiteral("a"))
               << ElementDescriptor(QStringLiteral("videoconvert"), QStringLiteral("v"));
             return GraphHelper::createTransformPipeline(out, l);
         }, {"failed to link a to v"}},
        {"pipeline of one", [](GstElement** out) {
             auto l = descriptions({"fakesink"});
             return GraphHelper::createTransformPipeline(out, l);
         }, {"a pipeline must contain at least two elements"}},
        {"unknown signal", [](GstElement** out) {
             auto l = descriptions({"fakesink"});
             l.first().conncetSignal(QStringLiteral("no-such-signal"), G_CALLBACK(+[] {}), nullptr);
             return GraphHelper::createElement(out, l.first());
         }, {"failed to connect signal no-such-signal", "failed to connect signals of fakesink"}},
        {"empty list, transform element", [](GstElement** out) {
             QList<ElementDescriptor> l;
             return GraphHelper::createTransformElement(out, l);
         }, {"a bin must contain at least one element", "failed to create bin", "failed to create transform bin"}},
    };
    for (const Case& c : cases) {
        ErrorLines errors;
        GstElement* out = nullptr;
        EXPECT_FALSE(c.build(&out)) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_EQ(errors.take(), c.lines) << c.what;
    }
}

// The line number of a helper's log line is that of the statement that wrote it: found here in
// the helper's own source by the statement's text.
TEST_F(GraphHelperTest, LogLinesCarryTheLineOfTheirStatement)
{
    // The environment has to name the source tree; without it the path starts at /engine and the
    // assertion below prints it.
    QFile source(qEnvironmentVariable("LUMI_SOURCE_DIR") + QStringLiteral("/engine/base/GraphHelper.cpp"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << source.fileName().toStdString();
    const QStringList sourceLines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
    // Gives the number, counted from 1, of the first source line holding the text, or -1. The
    // match is within one line, so a statement wrapped in the helper's source is no longer found,
    // and the assertion on expected stops the test.
    auto lineOf = [&](const QString& statement) {
        for (int i = 0; i < sourceLines.size(); ++i) {
            if (sourceLines.at(i).contains(statement)) {
                return i + 1;
            }
        }
        return -1;
    };
    struct Case {
        const char* statement;
        std::function<void()> fail;
    };
    const std::vector<Case> cases = {
        {"\"createTransformPipeline\", \"a pipeline must contain at least two elements\"", [] {
             auto l = descriptions({"fakesink"});
             GstElement* out = nullptr;
             GraphHelper::createTransformPipeline(&out, l);
         }},
        {"\"createBin\", \"bin cannot be nullptr\"", [] {
             auto l = descriptions({"queue"});
             GraphHelper::createBin(nullptr, l);
         }},
    };
    for (const Case& c : cases) {
        const int expected = lineOf(QString::fromLatin1(c.statement));
        ASSERT_GT(expected, 0) << c.statement;
        VexaGstLog::flush();
        QFile log(lumi::test::engineLogPath());
        // Measured after a flush, as in ErrorLines, which cannot serve here because it cuts off
        // the line number.
        const qint64 start = log.size();
        c.fail();
        VexaGstLog::flush();
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        log.seek(start);
        // "[time] ERROR    GraphHelper:function:line text"
        const QStringList written = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        log.close();
        ASSERT_EQ(written.size(), 1) << c.statement;
        // Takes the number between the function name and the text: 120 from
        // "GraphHelper:createBin:120 bin cannot be nullptr".
        static const QRegularExpression where(QStringLiteral(" GraphHelper:[^:]*:(\\d+) "));
        const QRegularExpressionMatch match = where.match(written.first());
        ASSERT_TRUE(match.hasMatch()) << written.first().toStdString();
        EXPECT_EQ(match.captured(1).toInt(), expected) << written.first().toStdString();
    }
}

TEST_F(GraphHelperTest, OutPointerAlreadySetIsRefusedAndKept)
{
    GstElement* existing = gst_element_factory_make("fakesink", nullptr);
    GstElement* out = existing;
    auto l = descriptions({"queue"});
    ErrorLines errors;
    EXPECT_FALSE(GraphHelper::createBin(&out, l));
    // Overwriting the pointer would lose the caller's element, so the builder refuses and leaves
    // it.
    EXPECT_EQ(out, existing);
    EXPECT_EQ(errors.take(), QStringList{QStringLiteral("bin pointer must be nullptr")});
    // A new element has a floating reference that no bin has claimed. Sinking it makes it an
    // ordinary one, which the unref then gives back; the same pair ends the other unparented
    // elements in these tests.
    gst_object_unref(gst_object_ref_sink(existing));
}

TEST_F(GraphHelperTest, OneDescriptionGivesTheElementAndBinsGetGhostPads)
{
    auto l = descriptions({"queue"});
    GstElement* element = nullptr;
    ASSERT_TRUE(GraphHelper::createTransformElement(&element, l));
    EXPECT_FALSE(GST_IS_BIN(element));
    EXPECT_EQ(element, l.first().getElement());
    gst_object_unref(gst_object_ref_sink(element));

    auto l2 = descriptions({"queue"});
    GstElement* bin = nullptr;
    // Unlike createTransformElement, this wraps even a single element, so the bin needs ghost pads
    // to be linked from outside.
    ASSERT_TRUE(GraphHelper::createTransformBin(&bin, l2));
    ASSERT_TRUE(GST_IS_BIN(bin));
    for (const char* pad : {"sink", "src"}) {
        GstPad* ghost = gst_element_get_static_pad(bin, pad);
        ASSERT_NE(ghost, nullptr) << pad;
        // Following the ghost pad to its target shows that it leads to the queue's own pad. Both
        // lookups return a reference, hence the two unrefs.
        GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(ghost));
        EXPECT_EQ(GST_OBJECT(GST_PAD_PARENT(target)), GST_OBJECT(l2.first().getElement()));
        gst_object_unref(target);
        gst_object_unref(ghost);
    }
    gst_object_unref(gst_object_ref_sink(bin));
}

TEST_F(GraphHelperTest, PropertiesCapsAndSignals)
{
    // An unparsable caps text: the element is still made, later string properties skipped,
    // the other types still applied.
    ElementDescriptor d(QStringLiteral("capsfilter"), QStringLiteral("cf"));
    d.addProperty(QStringLiteral("caps"), "video/x-raw,,,=");
    d.addProperty(QStringLiteral("name"), "renamed");
    ErrorLines errors;
    GstElement* element = nullptr;
    ASSERT_TRUE(GraphHelper::createElement(&element, d));
    EXPECT_EQ(errors.take(), QStringList{QStringLiteral("failed to create attributes capsfilter")});
    gst_object_unref(gst_object_ref_sink(element));

    // Same name twice under one type keeps the second value.
    ElementDescriptor q(QStringLiteral("queue"));
    // The suffixes matter: the type of the value selects the addProperty overload, here unsigned,
    // int and 64-bit unsigned.
    q.addProperty(QStringLiteral("max-size-buffers"), 3u);
    q.addProperty(QStringLiteral("max-size-buffers"), 7u);
    q.addProperty(QStringLiteral("leaky"), 2);
    q.addProperty(QStringLiteral("max-size-time"), 1000ull);
    element = nullptr;
    ASSERT_TRUE(GraphHelper::createElement(&element, q));
    guint buffers = 0;
    gint leaky = 0;
    guint64 time = 0;
    g_object_get(element, "max-size-buffers", &buffers, "leaky", &leaky, "max-size-time", &time, nullptr);
    EXPECT_EQ(buffers, 7u);
    EXPECT_EQ(leaky, 2);
    EXPECT_EQ(time, 1000u);
    gst_object_unref(gst_object_ref_sink(element));

    // A handler id stored by the build is seen through a copy taken before it.
    ElementDescriptor s(QStringLiteral("fakesink"));
    s.addProperty(QStringLiteral("signal-handoffs"), true);
    s.conncetSignal(QStringLiteral("handoff"), G_CALLBACK(+[] {}), nullptr);
    const ElementDescriptor copy = s;
    EXPECT_EQ(copy.getSignalId(QStringLiteral("handoff")), 0u);
    element = nullptr;
    ASSERT_TRUE(GraphHelper::createElement(&element, s));
    // The copy and the original share the place where ids are kept, so the id found during the
    // build reaches both.
    EXPECT_NE(copy.getSignalId(QStringLiteral("handoff")), 0u);
    EXPECT_EQ(copy.getSignalId(QStringLiteral("handoff")), s.getSignalId(QStringLiteral("handoff")));
    EXPECT_EQ(s.getSignalId(QStringLiteral("other")), 0u);
    gst_object_unref(gst_object_ref_sink(element));

    // setPluginName starts the description afresh.
    s.setPluginName(QStringLiteral("queue"));
    // The handoff signal and the signal-handoffs flag were added above, so empty lists here mean
    // they were dropped.
    EXPECT_TRUE(s.getSignalList().isEmpty());
    EXPECT_TRUE(s.getBoolPropertyList().isEmpty());
    EXPECT_EQ(s.getElement(), nullptr);
}

TEST_F(GraphHelperTest, FakeSinkBinPadsAndStateHelpers)
{
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = GraphHelper::addElementToPipeline(pipeline, "videotestsrc", "live");
    ASSERT_NE(src, nullptr);
    g_object_set(src, "is-live", TRUE, nullptr);
    GstElement* fake = GraphHelper::createFakeSinkBin();
    ASSERT_NE(fake, nullptr);
    gst_bin_add(GST_BIN(pipeline), fake);
    GstPad* srcPad = gst_element_get_static_pad(src, "src");
    EXPECT_FALSE(GraphHelper::checkElementHasPadLinked(src, "src"));
    ASSERT_TRUE(GraphHelper::connect(srcPad, fake));
    EXPECT_TRUE(GraphHelper::checkElementHasPadLinked(src, "src"));
    EXPECT_FALSE(GraphHelper::checkElementHasPadLinked(src, "sideways"));
    GstElement* after = GraphHelper::getAfterElement(src);
    EXPECT_EQ(after, fake);
    gst_object_unref(after);
    EXPECT_EQ(GraphHelper::getBeforeElement(src), nullptr);

    // A live source never prerolls: PAUSED does not complete.
    {
        ErrorLines errors;
        // The 3 in the message is GStreamer's number for GST_STATE_PAUSED.
        EXPECT_FALSE(GraphHelper::changePipelineState(pipeline, GST_STATE_PAUSED));
        EXPECT_EQ(errors.take(), QStringList{QStringLiteral("failed to change pipeline to 3")});
    }
    EXPECT_TRUE(GraphHelper::changePipelineStateByThread(pipeline, GST_STATE_PLAYING));
    // Back to NULL before unlinking and removing, since elements should not be taken apart or
    // freed while streaming.
    EXPECT_TRUE(GraphHelper::changePipelineState(pipeline, GST_STATE_NULL));

    EXPECT_TRUE(GraphHelper::disconnect(srcPad));
    EXPECT_FALSE(GraphHelper::disconnect(srcPad));
    gst_object_unref(srcPad);

    GstElement* removed = fake;
    EXPECT_TRUE(GraphHelper::removeElement(pipeline, &removed));
    EXPECT_EQ(removed, nullptr);
    // An empty pointer counts as already removed. Without a pipeline the call also answers true
    // but leaves the pointer to src set.
    GstElement* none = nullptr;
    EXPECT_TRUE(GraphHelper::removeElement(&none));
    EXPECT_TRUE(GraphHelper::removeElement(nullptr, &src));
    EXPECT_NE(src, nullptr);
    GstElement* sinkOnly = gst_element_factory_make("fakesink", nullptr);
    EXPECT_TRUE(GraphHelper::isNoMoreSrcPad(sinkOnly));
    // src was unlinked above and still answers false: having a source pad decides, not a link.
    EXPECT_FALSE(GraphHelper::isNoMoreSrcPad(src));
    gst_object_unref(gst_object_ref_sink(sinkOnly));
    gst_object_unref(pipeline);
}

namespace {
// The reference counts of GStreamer objects, in order, to compare as a whole.
std::vector<int> refCounts(std::initializer_list<gpointer> objects)
{
    std::vector<int> counts;
    for (gpointer object : objects) {
        // The macro reads the count without changing it. The figures are steady because the
        // pipelines measured here are not running, so no streaming thread takes references
        // meanwhile.
        counts.push_back(static_cast<int>(GST_OBJECT_REFCOUNT_VALUE(object)));
    }
    return counts;
}

// videotestsrc -> tee -> queue -> fakesink in a pipeline that is never started. The test holds
// a reference of its own to the sink, to the tee's request pad and to the pads around it.
struct Chain {
    GstElement* pipeline = nullptr;
    GstElement* src = nullptr;
    GstElement* tee = nullptr;
    GstElement* queue = nullptr;
    GstElement* sink = nullptr;
    GstPad* teeSrc = nullptr;
    GstPad* queueSink = nullptr;
    GstPad* srcSrc = nullptr;

    Chain()
    {
        // Claims the floating reference, so the pipeline is the test's to give back in the
        // destructor.
        pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
        src = gst_element_factory_make("videotestsrc", nullptr);
        tee = gst_element_factory_make("tee", nullptr);
        queue = gst_element_factory_make("queue", nullptr);
        sink = gst_element_factory_make("fakesink", nullptr);
        gst_bin_add_many(GST_BIN(pipeline), src, tee, queue, sink, nullptr);
        // The pipeline owns the four elements once they are added. This extra reference keeps the
        // sink alive, and its count readable, after a case has taken it out.
        gst_object_ref(sink);
        gst_element_link(src, tee);
        gst_element_link(queue, sink);
        // The tee has no source pad until one is requested. The returned reference keeps the pad
        // valid after the tee lets it go.
        teeSrc = gst_element_request_pad_simple(tee, "src_%u");
        queueSink = gst_element_get_static_pad(queue, "sink");
        srcSrc = gst_element_get_static_pad(src, "src");
        gst_pad_link(teeSrc, queueSink);
    }
    ~Chain()
    {
        gst_object_unref(srcSrc);
        gst_object_unref(queueSink);
        gst_object_unref(teeSrc);
        // Elements have to be in the NULL state before their last reference goes. The pipeline's
        // unref frees src, tee and queue; the sink goes last, by the reference the test kept.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        gst_object_unref(sink);
    }
    // A copy would give back the same references a second time.
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    std::vector<int> counts() const
    {
        return refCounts({pipeline, src, tee, queue, sink, teeSrc, queueSink, srcSrc});
    }
};
// Indexes into the result of counts(), so both orders have to stay alike: kSink is 4, the fifth
// object listed there.
enum ChainObject { kPipeline, kSrc, kTee, kQueue, kSink, kTeeSrc, kQueueSink, kSrcSrc };
} // namespace

// A helper that looks up pads, peers or parents gives back every reference it took, whether it
// does its work or refuses it; what it hands out is one reference, which the caller gives back.
TEST_F(GraphHelperTest, HelpersGiveBackTheReferencesTheyTake)
{
    struct Case {
        const char* what;
        std::function<void(Chain&)> call;
        // The counts the call is meant to change, and by how much.
        std::vector<std::pair<ChainObject, int>> changes;
    };
    const std::vector<Case> cases = {
        {"disconnected, then connected again", [](Chain& c) {
             EXPECT_TRUE(GraphHelper::disconnect(c.teeSrc));
             EXPECT_FALSE(gst_pad_is_linked(c.teeSrc));
             // The link is put back, so the case as a whole leaves the counts as they were.
             EXPECT_TRUE(GraphHelper::connect(c.teeSrc, c.queue));
             GstPad* peer = gst_pad_get_peer(c.teeSrc);
             EXPECT_EQ(peer, c.queueSink);
             if (peer) {
                 gst_object_unref(peer);
             }
         }, {}},
        {"connect refused: the queue's input is taken", [](Chain& c) {
             // The queue's one sink pad is already linked to the tee. A refusal has to return its
             // looked-up pads as well.
             EXPECT_FALSE(GraphHelper::connect(c.srcSrc, c.queue));
             EXPECT_FALSE(GraphHelper::connect(c.srcSrc, c.src)); // no sink pad at all
         }, {}},
        {"neighbours", [](Chain& c) {
             GstElement* after = GraphHelper::getAfterElement(c.queue);
             GstElement* before = GraphHelper::getBeforeElement(c.queue);
             EXPECT_EQ(after, c.sink);
             EXPECT_EQ(before, c.tee);
             // Both helpers hand out one reference; kept, they would raise the counts of sink and
             // tee by one.
             gst_object_unref(after);
             gst_object_unref(before);
             EXPECT_EQ(GraphHelper::getBeforeElement(c.src), nullptr);
             EXPECT_EQ(GraphHelper::getAfterElement(c.sink), nullptr);
         }, {}},
        {"pad type by name", [](Chain& c) {
             EXPECT_EQ(GraphHelper::getPadType(c.src, QStringLiteral("no-such-pad")), VEXA_MEDIA_TYPE_NONE);
             GraphHelper::getPadType(c.src, QStringLiteral("src"));
         }, {}},
        {"streaming threads of a stopped pipeline", [](Chain& c) { GraphHelper::stopStreamingThreads(c.pipeline); },
         {}},
        {"tee pad released: the tee's reference goes", [](Chain& c) { GraphHelper::releaseTeePad(c.teeSrc); },
         {{kTeeSrc, -1}}},
        {"element taken out of its bin: the bin's reference goes", [](Chain& c) {
             // removeElement sets its argument to null, so it gets a copy; c.sink is still needed
             // for the parent check and the counts.
             GstElement* removed = c.sink;
             EXPECT_TRUE(GraphHelper::removeElement(&removed));
             EXPECT_EQ(removed, nullptr);
             EXPECT_EQ(GST_OBJECT_PARENT(c.sink), nullptr);
         }, {{kSink, -1}}},
    };
    for (const Case& c : cases) {
        // The calls unlink pads and remove elements, so no case may start from a used chain.
        Chain chain;
        std::vector<int> expected = chain.counts();
        for (const auto& [object, change] : c.changes) {
            // Moves the expected count by the intended amount; for the sink case that is
            // expected[4] lowered by one, with the other seven unchanged.
            expected[object] += change;
        }
        c.call(chain);
        EXPECT_EQ(chain.counts(), expected) << c.what;
    }

    // A pad without a peer: nothing to unlink, no reference kept.
    GstPad* lone = GST_PAD(gst_object_ref_sink(gst_pad_new("lone", GST_PAD_SRC)));
    EXPECT_FALSE(GraphHelper::disconnect(lone));
    GraphHelper::releaseTeePad(lone); // no parent: nothing to release
    EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(lone), 1);
    gst_object_unref(lone);
}

// What the helpers hand out or keep is counted as GStreamer's own calls would: a made pipeline
// is one full reference of the caller's; a ghost pad's target is held as gst_ghost_pad_new holds
// it; caps an appsrc already has are not set again, and caps it had are given back when
// replaced.
TEST_F(GraphHelperTest, HandedOutAndKeptReferencesMatchGStreamersOwn)
{
    GstElement* pipeline = nullptr;
    auto list = descriptions({"fakesrc", "fakesink"});
    ASSERT_TRUE(GraphHelper::createTransformPipeline(&pipeline, list));
    // Unlike the pipeline of a bare gst_pipeline_new, this one is already claimed, so a plain
    // unref ends it.
    EXPECT_FALSE(g_object_is_floating(pipeline));
    EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(pipeline), 1);
    gst_object_unref(pipeline);

    // The same ghost pad made by the helper and by hand, on two queues in two bins.
    GstElement* helperBin = GST_ELEMENT(gst_object_ref_sink(gst_bin_new(nullptr)));
    // Comparing with a hand-made pad avoids fixed numbers for the references GStreamer holds
    // internally.
    GstElement* handBin = GST_ELEMENT(gst_object_ref_sink(gst_bin_new(nullptr)));
    GstElement* helperQueue = gst_element_factory_make("queue", nullptr);
    GstElement* handQueue = gst_element_factory_make("queue", nullptr);
    gst_bin_add(GST_BIN(helperBin), helperQueue);
    gst_bin_add(GST_BIN(handBin), handQueue);
    ASSERT_TRUE(GraphHelper::addStaticGhostPadToBin(helperBin, helperQueue, "sink", "in"));
    GstPad* handTarget = gst_element_get_static_pad(handQueue, "sink");
    // gst_ghost_pad_new takes its own reference to the target, so the one from the lookup is given
    // back next.
    gst_element_add_pad(handBin, gst_ghost_pad_new("in", handTarget));
    gst_object_unref(handTarget);
    EXPECT_FALSE(GraphHelper::addStaticGhostPadToBin(helperBin, helperQueue, "no-such-pad", "other"));
    GstPad* helperTarget = gst_element_get_static_pad(helperQueue, "sink");
    handTarget = gst_element_get_static_pad(handQueue, "sink");
    GstPad* helperGhost = gst_element_get_static_pad(helperBin, "in");
    GstPad* handGhost = gst_element_get_static_pad(handBin, "in");
    ASSERT_NE(helperGhost, nullptr);
    EXPECT_EQ(refCounts({helperTarget, helperGhost}), refCounts({handTarget, handGhost}));
    EXPECT_EQ(gst_element_get_static_pad(helperBin, "other"), nullptr);
    for (GstPad* pad : {helperTarget, handTarget, helperGhost, handGhost}) {
        gst_object_unref(pad);
    }
    gst_object_unref(helperBin);
    gst_object_unref(handBin);

    // The same caps followed by the helper on one appsrc and set by hand, where they differ, on
    // another: the caps each appsrc holds are counted alike at every step.
    GstElement* helperSrc = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("appsrc", nullptr)));
    GstElement* handSrc = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("appsrc", nullptr)));
    GstCaps* first = gst_caps_from_string("video/x-raw, width=(int)320");
    // Equal to first but a separate object, so the helper has to compare contents to see that
    // nothing changed.
    GstCaps* same = gst_caps_from_string("video/x-raw, width=(int)320");
    GstCaps* second = gst_caps_from_string("video/x-raw, width=(int)640");
    auto held = [](GstElement* appsrc) {
        GstCaps* caps = nullptr;
        g_object_get(appsrc, "caps", &caps, nullptr);
        return caps; // a reference of the test's
    };
    GraphHelper::followAppsrcCaps(helperSrc, first);
    g_object_set(handSrc, "caps", first, nullptr);
    GstCaps* helperFirst = held(helperSrc);
    GstCaps* handFirst = held(handSrc);
    ASSERT_NE(helperFirst, nullptr);
    EXPECT_TRUE(gst_caps_is_equal(helperFirst, first));
    EXPECT_EQ(GST_MINI_OBJECT_REFCOUNT_VALUE(helperFirst), GST_MINI_OBJECT_REFCOUNT_VALUE(handFirst));
    GraphHelper::followAppsrcCaps(helperSrc, same); // equal: kept as they are
    GstCaps* helperNow = held(helperSrc);
    // The same pointer as before shows that the property was not set again.
    EXPECT_EQ(helperNow, helperFirst);
    gst_caps_unref(helperNow);
    EXPECT_EQ(GST_MINI_OBJECT_REFCOUNT_VALUE(helperFirst), GST_MINI_OBJECT_REFCOUNT_VALUE(handFirst));
    // Just the test's own reference: the helper kept nothing of the equal caps.
    EXPECT_EQ(GST_MINI_OBJECT_REFCOUNT_VALUE(same), 1);
    GraphHelper::followAppsrcCaps(helperSrc, second);
    g_object_set(handSrc, "caps", second, nullptr);
    helperNow = held(helperSrc);
    EXPECT_TRUE(gst_caps_is_equal(helperNow, second));
    gst_caps_unref(helperNow);
    // With the caps replaced, helperFirst shows whether the old ones were let go: a reference kept
    // by the helper would make its count higher than that of handFirst.
    EXPECT_EQ(GST_MINI_OBJECT_REFCOUNT_VALUE(helperFirst), GST_MINI_OBJECT_REFCOUNT_VALUE(handFirst));
    gst_caps_unref(helperFirst);
    gst_caps_unref(handFirst);
    gst_object_unref(helperSrc);
    gst_object_unref(handSrc);
    for (GstCaps* caps : {first, same, second}) {
        gst_caps_unref(caps);
    }
}
