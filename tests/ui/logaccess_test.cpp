// The log as a screen reader meets it: a terminal named "Log" whose text is the visible rows as
// Copy gives them, the typed command line in its last row, the caret at the write cursor, and
// no announcement of the lines that complete while no screen reader listens.
#include "client_fixture.h"

#include "seams/pmqt.h"
#include "view/scrolldata.h"

#include <QAccessible>
#include <QWidget>

#include <string>
#include <vector>

using namespace clienttest;

namespace {

std::vector<std::string> inserted;

void RecordInserts(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::TextInserted)
        inserted.push_back(
            static_cast<QAccessibleTextInsertEvent*>(event)->textInserted().toStdString());
}

class LogFace : public ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        WinSetWindowPos(hwndFrame, HWND_TOP, 0, 0, 640, 400, SWP_SIZE);
        WinShowWindow(hwndFrame, TRUE);
        Pump();
        inserted.clear();
    }
    void TearDown() override
    {
        QAccessible::installUpdateHandler(nullptr);
        ClientFixture::TearDown();
    }

    QAccessibleInterface* Face() const
    {
        QWidget* widget = PmWidgetOfWindow(hwndView);
        return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }

    void Receive(const std::string& text)
    {
        AppendText(app.get(), text.data(), ULONG(text.size()));
        testsupport::PumpFor(100ms);
    }
};

TEST_F(LogFace, IsATerminalNamedLogThatReadsTheVisibleRowsAndTheCommandLine)
{
    QAccessibleInterface* face = Face();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Terminal);
    EXPECT_EQ(face->text(QAccessible::Name).toStdString(), "Log");
    QAccessibleTextInterface* text = face->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 0);

    Receive("P50X ready\r\xC9\xCD box\r");
    Type("xyz");
    const std::string expected = "P50X ready\n\u2554\u2550 box\nxyz";
    EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), expected);
    EXPECT_EQ(face->text(QAccessible::Value).toStdString(), expected);
    EXPECT_EQ(text->cursorPosition(), text->characterCount()) << "the caret is the write cursor";
    EXPECT_EQ(text->selectionCount(), 0);
}

TEST_F(LogFace, AnnouncesNothingWhileNoScreenReaderListens)
{
    // Offscreen there is no accessibility bus, so nothing listens: the lines that complete
    // raise no event. Their announcement is read through AT-SPI in atspi_log.
    ASSERT_FALSE(QAccessible::isActive());
    QAccessible::installUpdateHandler(RecordInserts);
    for (int i = 0; i < 50; ++i)
        Receive("line " + std::to_string(i) + "\r");
    EXPECT_TRUE(inserted.empty());
    EXPECT_EQ(Face()->textInterface()->text(0, 7).toStdString(),
        Row(ULONG(static_cast<const ScrollData*>(WinQueryWindowPtr(hwndView, QWL_USER))->lVertPos))
            .substr(0, 7));
}

} // namespace
