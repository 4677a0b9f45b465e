// tervane-assetgen: turns one text pixel map into the picture files the
// panel carries. Every failure prints one line naming the file (and the line
// of the map at fault) and exits with 1, so a bad map stops the build.
#include "pixelmap.h"
#include "windowsbitmap.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

int failWith(const QString &message)
{
    std::fprintf(stderr, "tervane-assetgen: %s\n", qUtf8Printable(message));
    return 1;
}

bool parseSize(const QString &text, QSize *size)
{
    static const QRegularExpression pattern(u"^([1-9][0-9]{0,3})x([1-9][0-9]{0,3})$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    *size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = u"%1: cannot write: %2"_s.arg(path, file.errorString());
        return false;
    }
    return true;
}

// A PNG of the map scaled to side x side with nearest-neighbour sampling, so
// every pixel stays one of the palette's colours or fully transparent.
bool writePng(const PixelMap &map, int side, const QString &path, QString *error)
{
    const QImage image
        = toImage(map).scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        *error = u"%1: cannot write PNG: %2"_s.arg(path, file.errorString());
        return false;
    }
    return true;
}

// The build runs the tool wherever CMake runs, often where no locale is set
// at all (a container, an ssh session, a CI job). What it writes and says
// must be the same there as anywhere else: so it runs in C.UTF-8, whatever
// the caller's locale. Qt applies the environment's locale when the
// application object is made, and since 6.8 it warns on stderr when that
// locale is not UTF-8 and switches to one itself; with a translated locale
// the system's error texts would come in that language. LANGUAGE would still
// pick the language of those texts, so it goes too.
void useFixedLocale()
{
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
}

} // namespace

int main(int argc, char *argv[])
{
    useFixedLocale();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tervane-assetgen"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Turns a text pixel map into a 4-bit BMP, or into an ICO and PNGs."_s);
    parser.addHelpOption();
    const QCommandLineOption sizeOption(u"size"_s, u"The size the picture must have."_s, u"WxH"_s);
    const QCommandLineOption maskOption(
        u"mask"_s, u"The picture has a transparency mask ('_' pixels allowed)."_s);
    const QCommandLineOption checkOption(u"check"_s, u"Only read the map; write nothing."_s);
    const QCommandLineOption bmpOption(u"bmp"_s, u"Write a 4-bit BMP."_s, u"file"_s);
    const QCommandLineOption icoOption(u"ico"_s, u"Write an ICO (needs --mask)."_s, u"file"_s);
    const QCommandLineOption pngOption(
        u"png"_s, u"Write a PNG scaled to N x N; may be repeated."_s, u"N:file"_s);
    parser.addOptions({ sizeOption, maskOption, checkOption, bmpOption, icoOption, pngOption });
    parser.addPositionalArgument(u"map"_s, u"The text pixel map to read."_s);
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return failWith(u"expected exactly one map file (see --help)"_s);
    const QString mapPath = positional.constFirst();

    QSize size;
    if (!parser.isSet(sizeOption) || !parseSize(parser.value(sizeOption), &size))
        return failWith(u"%1: --size WxH is required, e.g. --size 32x16"_s.arg(mapPath));
    const bool hasMask = parser.isSet(maskOption);
    if (parser.isSet(bmpOption) && hasMask)
        return failWith(
            u"%1: a BMP has no mask; --bmp and --mask exclude each other"_s.arg(mapPath));
    if (parser.isSet(icoOption) && !hasMask)
        return failWith(u"%1: an ICO carries a mask; --ico needs --mask"_s.arg(mapPath));
    const bool writes
        = parser.isSet(bmpOption) || parser.isSet(icoOption) || parser.isSet(pngOption);
    if (parser.isSet(checkOption) == writes)
        return failWith(u"%1: give --check or at least one of --bmp, --ico, --png"_s.arg(mapPath));

    QList<QPair<int, QString>> pngs;
    for (const QString &value : parser.values(pngOption)) {
        const qsizetype colon = value.indexOf(u':');
        bool ok = false;
        const int side = colon > 0 ? value.left(colon).toInt(&ok) : 0;
        if (!ok || side < 1 || side > 1024 || colon + 1 == value.size())
            return failWith(u"%1: --png wants N:file, got \"%2\""_s.arg(mapPath, value));
        pngs.append({ side, value.mid(colon + 1) });
    }

    QFile input(mapPath);
    if (!input.open(QIODevice::ReadOnly))
        return failWith(u"%1: cannot read: %2"_s.arg(mapPath, input.errorString()));
    QString error;
    const PixelMap map = parsePixelMap(input.readAll(), mapPath, size, hasMask, &error);
    if (!error.isEmpty())
        return failWith(error);

    if (parser.isSet(bmpOption) && !writeFile(parser.value(bmpOption), encodeBmp(map), &error))
        return failWith(error);
    if (parser.isSet(icoOption) && !writeFile(parser.value(icoOption), encodeIco(map), &error))
        return failWith(error);
    for (const auto &[side, path] : pngs) {
        if (!writePng(map, side, path, &error))
            return failWith(error);
    }
    return 0;
}
