// Presentation parameters: own values, inheritance along the owner chain, notices of a change,
// values given at creation; and the fonts their names map to.
#include "platform/pm/internal/paint/pmfont.h"
#include "platform/pm/pmwin.h"
#include "support/pm_fixture.h"

#include <QFontInfo>

#include <cstring>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Exercises presentation parameters through the public window calls, and the mapping of font names
// through pm::FontFromNameSize. Create makes windows of one recorder class, whose procedure notes
// each WM_PRESPARAMCHANGED in a shared list before passing it on. The tests clear that list,
// change a parameter and compare which windows were told and what a query then finds. The creation
// test builds its parameter block by hand, byte by byte, and the font test needs no window of its
// own.
class PresParams : public PmFixture {
protected:
    // A window of the recorder class owned by owner (and its child).
    HWND Create(HWND owner, PVOID pPresParams = nullptr)
    {
        WinRegisterClass(hab, "PpTest", Proc, 0, 0);
        return WinCreateWindow(owner ? owner : HWND_DESKTOP, "PpTest", "", 0, 0, 0, 10, 10, owner,
            HWND_TOP, 1, nullptr, pPresParams);
    }

    static std::string Query(HWND hwnd, ULONG id, ULONG fs = 0)
    {
        // The string is built from the returned length, so a font name keeps its closing 0 as a
        // last character, and a parameter found nowhere gives "".
        char buf[64] = "";
        const ULONG cb = WinQueryPresParam(hwnd, id, 0, nullptr, sizeof buf, buf, fs);
        return std::string(buf, cb);
    }

    static MRESULT Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
    {
        // For this message mp1 carries the id of the parameter that changed.
        if (msg == WM_PRESPARAMCHANGED)
            s_notices.emplace_back(hwnd, ULONG(mp1));
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }

    // Static because the window procedure has no object to reach. It therefore outlives a test,
    // and each test that reads it clears it first.
    static inline std::vector<std::pair<HWND, ULONG>> s_notices;
};

TEST_F(PresParams, OwnValuesAreInheritedAndChangesReachEveryHeir)
{
    s_notices.clear();
    // The owner chain is dialog, then plain and own beneath it, then grandchild beneath plain.
    const HWND dialog = Create(0);
    const HWND plain = Create(dialog);
    const HWND own = Create(dialog);
    const HWND grandchild = Create(plain);
    ASSERT_TRUE(dialog && plain && own && grandchild);
    ULONG blue = 0x000032;
    ASSERT_TRUE(WinSetPresParam(own, PP_BACKGROUNDCOLOR, sizeof blue, &blue));
    // Drops the notice that own's blue has just caused, leaving only those of the dialog's change.
    s_notices.clear();

    ULONG yellow = 0xC8C800;
    ASSERT_TRUE(WinSetPresParam(dialog, PP_BACKGROUNDCOLOR, sizeof yellow, &yellow));
    using Notice = std::pair<HWND, ULONG>;
    // Comparing whole vectors fixes the order too: the owner first, then plain, then the
    // grandchild it owns.
    EXPECT_EQ(s_notices,
        (std::vector<Notice> { { dialog, PP_BACKGROUNDCOLOR }, { plain, PP_BACKGROUNDCOLOR },
            { grandchild, PP_BACKGROUNDCOLOR } }))
        << "a window with a value of its own is not told";

    ULONG got = 0;
    ULONG id = 0;
    // Neither grandchild nor plain has a background, so the answer comes from the dialog, two
    // steps up the chain.
    EXPECT_EQ(WinQueryPresParam(
                  grandchild, PP_FOREGROUNDCOLOR, PP_BACKGROUNDCOLOR, &id, sizeof got, &got, 0),
        sizeof got);
    EXPECT_EQ(id, PP_BACKGROUNDCOLOR) << "id2 answers when id1 is set nowhere";
    EXPECT_EQ(got, yellow);
    EXPECT_EQ(
        WinQueryPresParam(own, PP_BACKGROUNDCOLOR, 0, nullptr, sizeof got, &got, 0), sizeof got);
    EXPECT_EQ(got, blue);
    // QPP_NOSEARCH keeps the query to the window's own values, so the inherited yellow does not
    // count.
    EXPECT_EQ(
        WinQueryPresParam(plain, PP_BACKGROUNDCOLOR, 0, nullptr, sizeof got, &got, QPP_NOSEARCH),
        0u);

    s_notices.clear();
    EXPECT_TRUE(WinRemovePresParam(dialog, PP_BACKGROUNDCOLOR));
    // Removal tells the same three windows as setting did, because what they inherit changes
    // again.
    EXPECT_EQ(s_notices.size(), 3u);
    EXPECT_EQ(Query(plain, PP_BACKGROUNDCOLOR), "");
    // Nothing is left to remove, so the second call reports failure, as does setting a value of no
    // bytes.
    EXPECT_FALSE(WinRemovePresParam(dialog, PP_BACKGROUNDCOLOR));
    EXPECT_FALSE(WinSetPresParam(dialog, PP_FONTNAMESIZE, 0, nullptr));
    WinDestroyWindow(dialog);
}

TEST_F(PresParams, ABlockGivenAtCreationIsTheWindowsOwn)
{
    // Two parameters: a font name with its 0, and a colour.
    alignas(ULONG) BYTE block[64] = {};
    const char font[] = "12.Helvetica Bold";
    const ULONG red = 0xFF0000;
    ULONG cb = 0;
    // Appends one parameter: id, length, then the bytes, all after the 4-byte total at the front.
    // The font has 18 bytes with its 0, so its id is at 4, its length at 8 and its text at 12, and
    // cb becomes 26. The colour's id then lands at 30, its value at 38, and cb ends at 38. Such
    // offsets need not be aligned, hence memcpy.
    auto put = [&](ULONG id, const void* pv, ULONG cbValue) {
        std::memcpy(block + 4 + cb, &id, 4);
        std::memcpy(block + 8 + cb, &cbValue, 4);
        std::memcpy(block + 12 + cb, pv, cbValue);
        cb += 8 + cbValue;
    };
    put(PP_FONTNAMESIZE, font, sizeof font);
    put(PP_HILITEFOREGROUNDCOLOR, &red, sizeof red);
    // Written last, when the sum is known. The total leaves out its own 4 bytes.
    std::memcpy(block, &cb, 4);
    s_notices.clear();
    const HWND hwnd = Create(0, block);
    ASSERT_NE(hwnd, 0u);
    EXPECT_TRUE(s_notices.empty()) << "creation tells nobody";
    EXPECT_EQ(Query(hwnd, PP_FONTNAMESIZE, QPP_NOSEARCH), std::string(font, sizeof font));
    ULONG got = 0;
    WinQueryPresParam(hwnd, PP_HILITEFOREGROUNDCOLOR, 0, nullptr, sizeof got, &got, 0);
    EXPECT_EQ(got, red);

    // A parameter that claims more bytes than the block holds refuses the window.
    const ULONG tooLong = 100;
    // Offset 8 is the font's length. It now claims 100 bytes while the total still says 38.
    std::memcpy(block + 8, &tooLong, 4);
    EXPECT_EQ(Create(0, block), 0u);
    WinDestroyWindow(hwnd);
}

TEST_F(PresParams, FontNamesMapOntoPinnedFamilies)
{
    struct Case {
        const char* name;
        const char* family;
        int points;
        bool bold;
        bool fixed;
    };
    // A usable name is a point size, a dot and a face, with an optional style after it. The
    // fallback rows expect 10 points whatever size was asked for, as "0.Helvetica" shows.
    const Case cases[] = {
        { "10.System Monospaced", "DejaVu Sans Mono", 10, false, true },
        { "14.System Monospaced", "DejaVu Sans Mono", 14, false, true },
        { "12.Helvetica Bold", "DejaVu Sans", 12, true, false },
        { "8.Helvetica", "DejaVu Sans", 8, false, false },
        { "9.DejaVu Serif", "DejaVu Serif", 9, false, false },
        // Whatever cannot be used falls back to the terminal font.
        { "System Monospaced", "DejaVu Sans Mono", 10, false, true },
        { "10.", "DejaVu Sans Mono", 10, false, true },
        { "0.Helvetica", "DejaVu Sans Mono", 10, false, true },
        { "x.Helvetica", "DejaVu Sans Mono", 10, false, true },
        { "10.No Such Face Anywhere", "DejaVu Sans Mono", 10, false, true },
        { "", "DejaVu Sans Mono", 10, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont font = pm::FontFromNameSize(c.name);
        // QFontInfo describes the font Qt really found, where QFont would only repeat the request,
        // so a family missing from the machine fails here.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), QString::fromLatin1(c.family));
        EXPECT_EQ(info.pointSize(), c.points);
        EXPECT_EQ(info.bold(), c.bold);
        EXPECT_EQ(info.fixedPitch(), c.fixed);
    }
}

} // namespace
