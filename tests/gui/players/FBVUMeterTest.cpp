// The level meter's picture: segments lit and dim for the levels fed, mono
// and stereo columns, relayout on resizing and property changes, and
// repaints limited to the segments that switched.
#include "gui/players/FBVUMeter.h"

#include "support/Wait.h"

#include <QPaintEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace wc;

namespace {

// Grey is what the pixel table below expects on the border and between segments; Red, Yellow and
// Green are the default ColorHigh, ColorMed and ColorLow checked in the first test.
const QColor Red(255, 0, 0), Yellow(255, 255, 0), Green(0, 255, 0), Grey(0xC0, 0xC0, 0xC0);

// Zones of a 152-pixel meter as constructed: 49 segments over -50..0 dB,
// yellow above -12 dB (segment 37), red above -6 dB (segment 43).
QColor ZoneColour(int i) { return i > 43 ? Red : i > 37 ? Yellow : Green; }

// An amplitude that lights exactly `lit` segments.
double AmplitudeLighting(const TFBVUMeter &meter, int lit)
{
    // std::nextafter toward 2.0 gives the smallest double just above the threshold of segment lit
    // - 1, so that segment and all below it light while segment lit stays dim; for example, lit 10
    // gives a value a hair above Threshold(9). Zero lights nothing.
    return lit == 0 ? 0.0 : std::nextafter(meter.Scale().Threshold(lit - 1), 2.0);
}

// Checks every segment of a column against the lit count, at both ends and
// on both rows of the segment.
void ExpectColumn(TFBVUMeter &meter, int column, int lit)
{
    // The reference is taken once, so each check reads whatever the meter last drew into its
    // picture.
    const QImage &picture = meter.Picture();
    // Top is the index of the highest segment, so the loop runs to it inclusive; with Top 49 that
    // is 50 segments, and even full scale leaves the topmost one dim.
    for (int i = 0; i <= meter.Scale().Top(); ++i) {
        // An unlit segment keeps its zone's hue at half strength through Dim, so red stays
        // distinguishable from green when dark.
        const QColor expected = i < lit ? ZoneColour(i) : TFBVUMeter::Dim(ZoneColour(i));
        const QRect r = meter.SegmentRect(column, i);
        // Checking the top-left and bottom-right corners covers both pixel rows of a two-row
        // segment and both horizontal ends of the column.
        for (const QPoint p : {r.topLeft(), r.bottomRight()})
            ASSERT_EQ(picture.pixelColor(p), expected) << "column " << column << " segment " << i;
    }
}

// Records every paint the meter receives, so a test can see which area a level change invalidated.
class PaintWatch : public TFBVUMeter {
public:
    QRegion painted;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Regions are united across paint events, because one level change may arrive as several
        // paints.
        painted += event->region();
        ++paints;
        // The base paint still runs, so the meter keeps drawing as usual.
        TFBVUMeter::paintEvent(event);
    }
};

} // namespace

TEST(FBVUMeter, StartsAsAStereoMeterOfDimSegments)
{
    TFBVUMeter meter;
    EXPECT_EQ(meter.size(), QSize(32, 152));
    EXPECT_EQ(meter.LevelMax(), 0);
    EXPECT_EQ(meter.LevelMin(), -50);
    EXPECT_EQ(meter.LevelHigh(), -6);
    EXPECT_EQ(meter.LevelMed(), -12);
    EXPECT_EQ(meter.ColorHigh(), Red);
    EXPECT_EQ(meter.ColorMed(), Yellow);
    EXPECT_EQ(meter.ColorLow(), Green);
    EXPECT_TRUE(meter.Stereo());
    EXPECT_EQ(meter.PenWidth(), 2);
    EXPECT_EQ(meter.property("levelMed").toInt(), -12) << "published to the meta-object";
    // Dim halves each channel and truncates: 255 / 2 = 127 and 0 stays 0.
    EXPECT_EQ(TFBVUMeter::Dim(QColor(255, 255, 0)), QColor(127, 127, 0));
    // Halving with truncation: 0x10 becomes 0x08, 0x81 (129) becomes 0x40 (64), and 0xFF becomes
    // 0x7F.
    EXPECT_EQ(TFBVUMeter::Dim(QColor(0x10, 0x81, 0xFF)), QColor(0x08, 0x40, 0x7F));

    const QImage &picture = meter.Picture();
    ASSERT_EQ(picture.size(), QSize(32, 152));
    // Top 49 means 50 segment slots on the 152-pixel height.
    EXPECT_EQ(meter.Scale().Top(), 49);
    ExpectColumn(meter, 0, 0);
    ExpectColumn(meter, 1, 0);
    // Columns over x 1..14 and 17..30; segment 0 on rows 149..150, the top
    // one (49) on rows 2..3, a blank row between segments.
    const struct {
        // Each entry is one pixel position and the colour expected there.
        int x, y;
        QColor colour;
    } pixels[] = {
        {0, 150, Grey},
        {1, 150, TFBVUMeter::Dim(Green)},
        {14, 150, TFBVUMeter::Dim(Green)},
        {15, 150, Grey},
        {16, 150, Grey},
        {17, 150, TFBVUMeter::Dim(Green)},
        {30, 150, TFBVUMeter::Dim(Green)},
        {31, 150, Grey},
        {5, 151, Grey},
        {5, 149, TFBVUMeter::Dim(Green)},
        {5, 148, Grey},
        {5, 147, TFBVUMeter::Dim(Green)},
        {5, 3, TFBVUMeter::Dim(Red)},
        {5, 2, TFBVUMeter::Dim(Red)},
        {5, 1, Grey},
        {5, 0, Grey},
    };
    // Segment i spans rows 149 - 3i and 150 - 3i, so segment 49 lands on rows 2..3, and the row
    // above each segment stays grey. Row 151 and rows 0..1 are border.
    for (const auto &p : pixels)
        EXPECT_EQ(picture.pixelColor(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(FBVUMeter, EachColumnShowsItsLevelInTheZoneColours)
{
    TFBVUMeter meter;
    // One meter through a sequence, so each step draws over the last one.
    const struct {
        // A label for SCOPED_TRACE, so a failure names the step.
        const char *what;
        // A negative level means the lit count decides the amplitude through AmplitudeLighting; a
        // value of 0 or more is fed as it stands.
        double left, right;
        // 40 lies above segment 37, the start of the yellow zone, while 20 is green. Amplitudes of
        // 1.0 and even 3.0 light only 49 segments.
        int litLeft, litRight;
    } steps[] = {
        {"full scale and silence", 1.0, 0.0, 49, 0},
        {"falling into yellow, rising into green", -1, -1, 40, 20},
        {"steady", -1, -1, 40, 20},
        {"clipping right", -1, 3.0, 40, 49},
        {"one segment each", -1, -1, 1, 1},
        {"silence", 0.0, 0.0, 0, 0},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        // Both columns are fed together each step; the "steady" step repeats the last amplitudes,
        // so an unchanged level must leave the picture as it was.
        meter.SetLevels(s.left >= 0 ? s.left : AmplitudeLighting(meter, s.litLeft),
            s.right >= 0 ? s.right : AmplitudeLighting(meter, s.litRight));
        EXPECT_EQ(meter.LitCount(0), s.litLeft);
        EXPECT_EQ(meter.LitCount(1), s.litRight);
        ExpectColumn(meter, 0, s.litLeft);
        ExpectColumn(meter, 1, s.litRight);
    }
}

TEST(FBVUMeter, AMonoMeterShowsTheLeftLevelAcrossTheWholeWidth)
{
    TFBVUMeter meter;
    // Levels are set before switching to mono, so the layout change must redraw with the levels
    // already held.
    meter.SetLevels(1.0, 1.0);
    meter.SetStereo(false);
    const QImage &picture = meter.Picture();
    // In mono one segment spans x 1..30, covering both stereo columns and the gap between them.
    EXPECT_EQ(meter.SegmentRect(0, 0), QRect(1, 149, 30, 2));
    ExpectColumn(meter, 0, 49);
    for (const int x : {15, 16})
        EXPECT_EQ(picture.pixelColor(x, 150), Green) << "no gap between columns at x " << x;
    EXPECT_EQ(picture.pixelColor(31, 150), Grey);

    meter.SetLevels(0.0, 1.0);
    ExpectColumn(meter, 0, 0);
    // Even a full-scale right level lights nothing in mono.
    EXPECT_EQ(meter.LitCount(1), 0) << "the right level is not shown";

    meter.SetStereo(true);
    meter.SetLevels(0.0, 1.0);
    ExpectColumn(meter, 0, 0);
    ExpectColumn(meter, 1, 49);
    // Back in stereo the two-pixel gap at x 15..16 is grey again.
    EXPECT_EQ(picture.pixelColor(15, 150), Grey);
}

TEST(FBVUMeter, ResizingLaysTheMeterOutAgainAndKeepsTheLevels)
{
    TFBVUMeter meter;
    meter.show();
    // The meter must be exposed before it gets resize events, so the first resize goes through the
    // shown-widget path.
    ASSERT_TRUE(test::WaitUntil([&] { return meter.windowHandle() && meter.windowHandle()->isExposed(); }));
    meter.SetLevels(1.0, 0.1);

    meter.resize(40, 101); // a shown meter: through the resize event
    // The resize reaches the meter as an event, so the picture changes size only once events are
    // processed.
    ASSERT_TRUE(test::WaitUntil([&] { return meter.Picture().size() == QSize(40, 101); }));
    // On 101 rows segment 0 sits at y 98 (101 - 3), and with a pitch of 3, segment 32 sits at 98 -
    // 96 = 2; that gives 33 slots.
    EXPECT_EQ(meter.Scale().Top(), 32);
    // At width 40 each column is 18 wide: column 0 spans x 1..18, column 1 spans x 21..38, and x
    // 19..20 form the gap.
    EXPECT_EQ(meter.SegmentRect(0, 0), QRect(1, 98, 18, 2));
    EXPECT_EQ(meter.SegmentRect(1, 32), QRect(21, 2, 18, 2));
    EXPECT_EQ(meter.LitCount(0), 32);
    // -20 dB on 32 segments over 50 dB: above threshold 19 (-20.3 dB).
    EXPECT_EQ(meter.LitCount(1), 20);
    const QImage &picture = meter.Picture();
    EXPECT_EQ(picture.pixelColor(10, 99), Green);
    EXPECT_EQ(picture.pixelColor(10, 2), TFBVUMeter::Dim(Red)) << "the top segment, never lit";
    // Row 5 is segment 31 (98 - 93). It is red and lit in the left column, which holds 32
    // segments, and dim in the right column, which holds 20.
    EXPECT_EQ(picture.pixelColor(10, 5), Red);
    EXPECT_EQ(picture.pixelColor(30, 5), TFBVUMeter::Dim(Red));

    meter.hide();
    // A hidden meter gets no resize event, so the new layout is made when Picture() is next asked
    // for.
    meter.resize(20, 7); // a hidden meter: when its picture is asked for
    EXPECT_EQ(meter.Picture().size(), QSize(20, 7));
    EXPECT_EQ(meter.Scale().Top(), 1);
    meter.resize(20, 4);
    meter.SetLevels(1.0, 1.0);
    // At 4 rows no segment fits, so Top is -1 and setting levels must cope with an empty scale.
    EXPECT_EQ(meter.Scale().Top(), -1);
    EXPECT_EQ(meter.Picture().pixelColor(3, 2), Grey) << "too low for a segment";
}

TEST(FBVUMeter, PropertyChangesRedrawInTheNewLayout)
{
    TFBVUMeter meter;
    meter.SetLevels(1.0, 0.0);
    // The picture is read after each property setter with no further call, so every setter must
    // redraw at once.
    const QImage &picture = meter.Picture();

    meter.SetColorLow(QColor(0, 0, 255));
    EXPECT_EQ(picture.pixelColor(5, 150), QColor(0, 0, 255));
    // The right column is at zero, so it shows Dim(0, 0, 255) = (0, 0, 127).
    EXPECT_EQ(picture.pixelColor(20, 150), QColor(0, 0, 127));
    // Green is restored so the later zone checks see the default low colour.
    meter.SetColorLow(Green);

    // 19.6 segments below the top: red from segment 30 up, over the yellow zone.
    meter.SetLevelHigh(-20);
    // The high level now starts the red zone below the yellow one, so segment 30 turns red and
    // segment 29 stays green.
    EXPECT_EQ(picture.pixelColor(5, meter.SegmentRect(0, 30).y()), Red);
    EXPECT_EQ(picture.pixelColor(5, meter.SegmentRect(0, 29).y()), Green);

    meter.SetPenWidth(1);
    // A pen width of 1 makes segments one row tall, so segment 0 sits on row 150 alone and row 149
    // becomes the gap.
    EXPECT_EQ(meter.SegmentRect(0, 0), QRect(1, 150, 14, 1));
    EXPECT_EQ(picture.pixelColor(5, 150), Green);
    EXPECT_EQ(picture.pixelColor(5, 149), Grey);
    EXPECT_EQ(meter.LitCount(0), 49) << "the last levels are shown again";
}

TEST(FBVUMeter, ALevelChangeRepaintsOnlyTheSegmentsThatSwitched)
{
    PaintWatch meter;
    meter.show();
    // The first paint after showing is waited for, so its full-window region does not count toward
    // the steps.
    ASSERT_TRUE(test::WaitUntil([&] { return meter.paints > 0; }));

    const struct {
        const char *what;
        int litLeft, litRight;
        // The expected area is a bounding rectangle, since Qt may merge invalidated rectangles.
        QRect area; // empty: no repaint at all
    } steps[] = {
        {"left rises", 10, 0, meter.SegmentRect(0, 0) | meter.SegmentRect(0, 9)},
        {"steady", 10, 0, QRect()},
        {"left falls, right rises", 4, 2, meter.SegmentRect(0, 4) | meter.SegmentRect(0, 9) | meter.SegmentRect(1, 0)},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        // The paint count and the collected region are reset per step, so each step is judged
        // alone.
        const int before = meter.paints;
        meter.painted = QRegion();
        meter.SetLevels(AmplitudeLighting(meter, s.litLeft), AmplitudeLighting(meter, s.litRight));
        if (s.area.isEmpty()) {
            // An always-false condition makes WaitUntil use its full 150 ms limit, giving a stray
            // repaint time to show.
            test::WaitUntil([] { return false; }, 150);
            EXPECT_EQ(meter.paints, before);
        } else {
            ASSERT_TRUE(test::WaitUntil([&] { return meter.paints > before; }));
            // The bounding rectangle of everything painted must match, so neither too little nor
            // too much was repainted.
            EXPECT_EQ(meter.painted.boundingRect(), s.area);
        }
    }
}
