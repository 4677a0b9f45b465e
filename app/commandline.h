#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class TForm1;

// The panel's command line: --record FILE (also --record=FILE), --help and
// --version. Anything else is named on stderr, one line each, and left
// aside: Qt gets no options from the panel's command line.
struct CommandLine {
    QString recordPath;
    bool help = false;
    bool version = false;
    // What makes the command line unusable ("--record" without its file).
    QString error;
    QStringList unknown;

    static CommandLine parse(const QStringList &arguments);
    static CommandLine parse(int argc, char **argv);

    static QString usage();
    static QString versionText();

    // Answers --help and --version on `out`, names the unknown arguments
    // and an error on `err`. Returns the exit code when the panel ends here:
    // 0 after the help or the version, 1 after an error.
    std::optional<int> answer(std::FILE *out = stdout, std::FILE *err = stderr) const;

    // Starts the record that --record asks for, once the window is up; a
    // file that cannot be opened is an error report, and the panel runs on.
    void startRecording(TForm1 &form) const;
};
