// The desktop icons that pelmar-icons draws are the program's own icon resource: the 32 x 32
// picture pixel for pixel, the larger sizes drawn from it, and an SVG of the same pixels.
#include "platform/pm/pmres.h"
#include "support/tempdir.h"
#include "ui/resources.h"

#include <gtest/gtest.h>

#include <QImage>

#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs pelmar-icons with the arguments; its exit status, or -1 when it could not be run.
int RunIcons(const std::vector<std::string>& args)
{
    std::vector<std::string> all { PELMAR_ICONS_PROGRAM };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class Icons : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterResources();
        icon = PmQueryIcon(1);
        ASSERT_NE(icon, nullptr);
        ASSERT_EQ(icon->cx, 32u);
        ASSERT_EQ(icon->cy, 32u);
    }

    QImage Png(int size) const
    {
        const fs::path file = tmp.path() / (std::to_string(size) + "x" + std::to_string(size))
            / "apps" / "pelmar.png";
        return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_ARGB32);
    }

    // The icon's pixel under the point (x, y) of a picture of the given size.
    QRgb Under(int size, int x, int y) const
    {
        return PmQueryIconPixel(icon, ULONG(x * 32 / size), ULONG(y * 32 / size));
    }

    testsupport::TempDir tmp { "pelmar-icons" };
    const ICONRES* icon = nullptr;
};

TEST_F(Icons, EverySizeIsDrawnFromTheProgramsIcon)
{
    ASSERT_EQ(RunIcons({ tmp.path().string(), "32", "48", "64", "128" }), 0);

    // The picture itself and its whole multiples: every icon pixel a sharp square.
    for (int size : { 32, 64, 128 }) {
        SCOPED_TRACE(size);
        const QImage image = Png(size);
        ASSERT_EQ(image.size(), QSize(size, size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(image.pixel(x, y), Under(size, x, y)) << x << "," << y;
    }

    // 48 is 96 halved: each pixel the mean of the 2 x 2 pixels it covers, weighted by their
    // opacity, so that no dark fringe appears where colour meets transparency.
    const QImage image = Png(48);
    ASSERT_EQ(image.size(), QSize(48, 48));
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            int alpha = 0;
            int sums[3] = {};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb p = Under(96, 2 * x + dx, 2 * y + dy);
                    alpha += qAlpha(p);
                    sums[0] += qRed(p) * qAlpha(p);
                    sums[1] += qGreen(p) * qAlpha(p);
                    sums[2] += qBlue(p) * qAlpha(p);
                }
            }
            const QRgb got = image.pixel(x, y);
            ASSERT_NEAR(qAlpha(got), alpha / 4, 2) << x << "," << y;
            if (alpha == 0)
                continue;
            ASSERT_NEAR(qRed(got), sums[0] / alpha, 3) << x << "," << y;
            ASSERT_NEAR(qGreen(got), sums[1] / alpha, 3) << x << "," << y;
            ASSERT_NEAR(qBlue(got), sums[2] / alpha, 3) << x << "," << y;
        }
    }
}

TEST_F(Icons, TheScalableIconHasTheSamePixels)
{
    ASSERT_EQ(RunIcons({ tmp.path().string(), "32" }), 0);
    const std::string svg = testsupport::ReadFile(tmp.path() / "scalable" / "apps" / "pelmar.svg");
    EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos) << svg.substr(0, 300);

    // Painting its rectangles gives the icon back; a pixel no rectangle covers is transparent.
    QImage painted(32, 32, QImage::Format_ARGB32);
    painted.fill(0);
    const std::regex rect(
        "<rect x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"1\" fill=\"#([0-9A-F]{6})\"/>");
    size_t cRects = 0;
    for (std::sregex_iterator it(svg.begin(), svg.end(), rect), end; it != end; ++it, ++cRects) {
        const int x = std::stoi((*it)[1]);
        const int y = std::stoi((*it)[2]);
        const int cx = std::stoi((*it)[3]);
        const QRgb colour = 0xFF000000u | QRgb(std::stoul((*it)[4], nullptr, 16));
        ASSERT_LE(x + cx, 32);
        ASSERT_LT(y, 32);
        for (int i = x; i < x + cx; ++i) {
            ASSERT_EQ(painted.pixel(i, y), 0u) << "painted twice: " << i << "," << y;
            painted.setPixel(i, y, colour);
        }
    }
    EXPECT_GT(cRects, 0u);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(painted.pixel(x, y), Under(32, x, y)) << x << "," << y;
}

TEST_F(Icons, ASizeItCannotDrawIsRefused)
{
    for (const char* size : { "0", "15", "1025", "48px", "", "-64" }) {
        SCOPED_TRACE(size);
        EXPECT_EQ(RunIcons({ tmp.path().string(), size }), 1);
    }
    EXPECT_EQ(RunIcons({ tmp.path().string() }), 1) << "no size at all";
}

} // namespace
