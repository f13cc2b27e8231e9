// The file dialog on Qt's own dialog (offscreen): a chosen path is handed back whatever its
// length, as far as the system opens paths.
#include "platform/pm/pmfiledlg.h"
#include "platform/pm/pmwin.h"
#include "support/pm_fixture.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FileDialog : public testsupport::PmFixture {
protected:
    // Runs the dialog with proposed in szFullFile; once it shows, act is given it (and accepts
    // or rejects it). A dialog still open after 20 s is rejected.
    FILEDLG Run(const std::string& proposed, const std::function<void(QFileDialog&)>& act)
    {
        FILEDLG fild {};
        fild.cbSize = sizeof fild;
        fild.fl = FDS_SAVEAS_DIALOG;
        fild.pszTitle = "Save";
        std::memcpy(fild.szFullFile, proposed.c_str(), proposed.size() + 1);
        bool fActed = false;
        const auto tStart = std::chrono::steady_clock::now();
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (!fActed) {
                fActed = true;
                act(*dialog);
            } else if (std::chrono::steady_clock::now() - tStart > 20s) {
                fLeftOpen = true;
                dialog->reject();
            }
        });
        look.start(10);
        EXPECT_TRUE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fild));
        fShown = fActed;
        return fild;
    }

    bool fShown = false;
    bool fLeftOpen = false;
    testsupport::TempDir tmp { "pelmar-filedlg" };
};

// A folder nested under tmp whose path has exactly cch bytes with "/f" appended.
std::string PathOfLength(const fs::path& base, size_t cch)
{
    std::string dir = base.string();
    while (dir.size() + 2 < cch) {
        const size_t cchPart = std::min<size_t>(200, cch - 2 - dir.size() - 1);
        if (cchPart == 0)
            break;
        // Appended piece by piece: g++ 12 at -O3 takes a sum of strings here for a -Wrestrict
        // overlap.
        dir += '/';
        dir.append(cchPart, 'd');
    }
    fs::create_directories(dir);
    dir += "/f";
    return dir;
}

TEST_F(FileDialog, AChosenPathIsTakenAtAnyLengthTheSystemOpens)
{
    for (const size_t cch :
        { size_t(40), size_t(259), size_t(260), size_t(300), size_t(1000), size_t(3000) }) {
        SCOPED_TRACE(cch);
        fs::remove_all(tmp.path() / "d");
        const std::string path = PathOfLength(tmp.path() / "d", cch);
        ASSERT_EQ(path.size(), cch);
        const FILEDLG fild = Run("proposed.log", [&](QFileDialog& dialog) {
            // Typed as a user would: the whole path into the name field.
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromStdString(path));
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        ASSERT_TRUE(fShown);
        EXPECT_EQ(fild.lReturn, LONG(DID_OK)) << "taken as Cancel";
        EXPECT_EQ(std::string(fild.szFullFile), path);
    }
}

} // namespace
