// pelmar-icons: draws the program's own icon (icon resource 1, as the window shows it) for the
// desktop's icon theme, so that the installed pictures can never drift from it. A build tool
// beside the program: it runs at build time and is not installed.
//
// usage: pelmar-icons OUTDIR SIZE...
// writes OUTDIR/<SIZE>x<SIZE>/apps/pelmar.png for each size and OUTDIR/scalable/apps/pelmar.svg.
#include "platform/pm/pmres.h"
#include "ui/resources.h"

#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>

namespace {

constexpr ULONG ID_ICON = 1;

QImage IconImage(const ICONRES& icon)
{
    QImage image(int(icon.cx), int(icon.cy), QImage::Format_ARGB32);
    for (ULONG y = 0; y < icon.cy; ++y)
        for (ULONG x = 0; x < icon.cx; ++x)
            image.setPixel(int(x), int(y), PmQueryIconPixel(&icon, x, y));
    return image;
}

// Whole multiples keep every icon pixel a sharp square. Any other size is drawn sharp at the
// least common multiple of both sizes first and averaged down from there: 48 from 96, so that
// each pixel is the mean of exactly 2 x 2 pixels and no icon pixel is wider than its neighbour.
QImage Scaled(const QImage& image, int size)
{
    const int cx = image.width();
    const int factor = cx / std::gcd(cx, size);
    const QImage sharp
        = image.scaled(size * factor, size * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (factor == 1)
        return sharp;
    return sharp.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// One rectangle per run of equal pixels in a row; crisp edges keep the pixel look at any size.
std::string Svg(const QImage& image)
{
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\""
        + std::to_string(image.width()) + "\" height=\"" + std::to_string(image.height())
        + "\" viewBox=\"0 0 " + std::to_string(image.width()) + ' ' + std::to_string(image.height())
        + "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width();) {
            const QRgb pixel = image.pixel(x, y);
            int end = x + 1;
            while (end < image.width() && image.pixel(end, y) == pixel)
                ++end;
            if (qAlpha(pixel) != 0) {
                char colour[8];
                std::snprintf(colour, sizeof colour, "#%06X", unsigned(pixel & 0xFFFFFFu));
                svg += "  <rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y)
                    + "\" width=\"" + std::to_string(end - x) + "\" height=\"1\" fill=\"" + colour
                    + "\"/>\n";
            }
            x = end;
        }
    }
    return svg + "</svg>\n";
}

bool WriteText(const QString& file, const std::string& text)
{
    std::ofstream out(file.toStdString(), std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return bool(out);
}

int Fail(const QString& what)
{
    std::fprintf(stderr, "pelmar-icons: %s\n", what.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Fail(QStringLiteral("usage: pelmar-icons OUTDIR SIZE..."));
    RegisterResources();
    const ICONRES* pIcon = PmQueryIcon(ID_ICON);
    if (!pIcon)
        return Fail(QStringLiteral("the program has no icon %1").arg(ID_ICON));
    const QImage image = IconImage(*pIcon);
    const QDir out(QString::fromLocal8Bit(argv[1]));

    for (int i = 2; i < argc; ++i) {
        char* pchEnd = nullptr;
        const long size = std::strtol(argv[i], &pchEnd, 10);
        if (*pchEnd != '\0' || size < 16 || size > 1024)
            return Fail(QStringLiteral("not a size from 16 to 1024: %1").arg(argv[i]));
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = out.filePath(dir + QStringLiteral("/pelmar.png"));
        if (!out.mkpath(dir) || !Scaled(image, int(size)).save(file, "PNG"))
            return Fail(QStringLiteral("cannot write %1").arg(file));
    }
    const QString file = out.filePath(QStringLiteral("scalable/apps/pelmar.svg"));
    if (!out.mkpath(QStringLiteral("scalable/apps")) || !WriteText(file, Svg(image)))
        return Fail(QStringLiteral("cannot write %1").arg(file));
    return 0;
}
