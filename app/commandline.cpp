/*
 * Reads the panel's arguments, answers those that need no window, and starts the requested record.
 * `parse` only collects, printing nothing and going on after an error; `answer` then prints and
 * decides whether the program ends, and `startRecording` acts once there is a form.
 */
#include "app/commandline.h"

#include "app/board/boardrecorder.h"
#include "app/mainform.h"
#include "toolkit/guarded.h"

using namespace Qt::StringLiterals;

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--help" || argument == u"-h") {
            parsed.help = true;
        } else if (argument == u"--version") {
            parsed.version = true;
        } else if (argument == u"--record") {
            // The next argument is taken as the file even when it begins with a dash. An empty one
            // is stepped over, so that it is not listed as unknown as well.
            if (i + 1 == arguments.size() || arguments.at(i + 1).isEmpty()) {
                parsed.error = u"--record needs the file to record to: --record FILE"_s;
                ++i;
                continue;
            }
            parsed.recordPath = arguments.at(++i);
        } else if (argument.startsWith(u"--record=")) {
            // "--record=" is 9 characters long, so "--record=a.csv" leaves "a.csv". When the
            // option is repeated, the last path counts, but an error once set stays.
            parsed.recordPath = argument.mid(9);
            if (parsed.recordPath.isEmpty())
                parsed.error = u"--record needs the file to record to: --record FILE"_s;
        } else {
            parsed.unknown.append(argument);
        }
    }
    return parsed;
}

CommandLine CommandLine::parse(int argc, char **argv)
{
    QStringList arguments;
    // Starts at 1 to leave out the program's name.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return parse(arguments);
}

QString CommandLine::usage()
{
    return u"Usage: tervane-panel [--record FILE]\n"
           u"Control panel for a Tervane relay board on a serial port.\n"
           u"\n"
           u"  --record FILE  record every report of the board and every change of the\n"
           u"                 port to FILE, as CSV; an existing record is appended to\n"
           u"  --help         show this help and end\n"
           u"  --version      show the version and end\n"_s;
}

QString CommandLine::versionText()
{
    return u"tervane-panel "_s + QString::fromLatin1(TERVANE_VERSION) + u'\n';
}

std::optional<int> CommandLine::answer(std::FILE *out, std::FILE *err) const
{
    for (const QString &argument : unknown) {
        std::fprintf(err, "tervane-panel: unknown argument \"%s\" left aside\n",
            argument.toLocal8Bit().constData());
    }
    // An error goes before help and version: "--help --record" prints the error and returns 1,
    // without the help. Unknown arguments alone do not change the result.
    if (!error.isEmpty()) {
        std::fprintf(err, "tervane-panel: %s\n", error.toLocal8Bit().constData());
        std::fflush(err);
        return 1;
    }
    std::fflush(err);
    if (help || version) {
        std::fputs((help ? usage() : versionText()).toLocal8Bit().constData(), out);
        std::fflush(out);
        return 0;
    }
    // No exit code: the panel is to start.
    return std::nullopt;
}

void CommandLine::startRecording(TForm1 &form) const
{
    if (recordPath.isEmpty())
        return;
    const QString path = recordPath;
    RunGuarded([&form, &path] { form.recorder().start(path); });
}
