/*
 * Reads, checks and extends the small text file that ties port numbers to devices. Loading runs
 * from readFile through linesOf and parseLine to parse(), which keeps usable entries and turns
 * whatever it leaves out into problem texts, so bad input never stops the reading. Storing goes
 * back to the raw bytes: withEntry() finds a place with the same parseLine and inserts one line,
 * and store() replaces the file. Both ways share readFile, so a file that cannot be read is not
 * overwritten either.
 */
#include "app/serial/portsconfig.h"

#include "app/serial/boardline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// A ports.conf holds a few lines; anything much larger is no such file (a
// link to a device, a log written to the wrong name) and is not read.
constexpr qint64 sizeLimit = 64 * 1024;
// Counted in bytes before decoding, so that a very long line does not flood a message.
constexpr qsizetype quotedLength = 80;

const QByteArray portsGroup("Ports");

QString quoted(const QByteArray &text)
{
    const QString shown = QString::fromUtf8(text.left(quotedLength));
    return u'"' + shown + (text.size() > quotedLength ? u"…\""_s : u"\""_s);
}

QString atLine(int line)
{
    return u"line "_s + QString::number(line) + u": "_s;
}

// The port a key names, Com1 to Com4; 0 for any other key.
int portOfKey(const QByteArray &key)
{
    for (int port = BoardLine::FirstPort; port <= BoardLine::LastPort; ++port) {
        // The match is exact, capitals included: "com1" is not a key.
        if (key == BoardLine::PortName(port).toLatin1())
            return port;
    }
    return 0;
}

// For Blank, Comment and Other, callers look at `kind` alone; `name` and `value` carry meaning
// only for a group or an assignment.
struct Line {
    enum Kind { Blank, Comment, Group, Assignment, Other };
    Kind kind = Blank;
    QByteArray name; // the group, or the key
    QByteArray value;
};

Line parseLine(const QByteArray &raw)
{
    Line line;
    const QByteArray text = raw.trimmed();
    if (text.isEmpty())
        return line;
    if (text.startsWith('#') || text.startsWith(';')) {
        line.kind = Line::Comment;
    } else if (text.startsWith('[')) {
        // "[Ports" without its closing bracket becomes Other, so it does not change the group that
        // following lines belong to.
        line.kind = text.endsWith(']') ? Line::Group : Line::Other;
        line.name = text.mid(1, text.size() - 2).trimmed();
    } else if (const qsizetype equals = text.indexOf('='); equals > 0) {
        // The first "=" splits the line, so a value may hold more of them. A line that starts with
        // "=" has no key and falls to Other.
        line.kind = Line::Assignment;
        line.name = text.left(equals).trimmed();
        line.value = text.mid(equals + 1).trimmed();
    } else {
        line.kind = Line::Other;
    }
    return line;
}

QList<QByteArray> linesOf(const QByteArray &contents)
{
    QList<QByteArray> lines = contents.split('\n');
    // A newline at the end of the text yields one empty piece after it, which is no line: "a\nb\n"
    // gives two lines, not three.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

// Reads a file of at most sizeLimit bytes; an empty text when it could, else
// what went wrong. A file that does not exist reads as empty.
QString readFile(const QString &path, QByteArray *contents)
{
    const QFileInfo info(path);
    // exists() follows links, so a link to nothing looks absent to it. The second test sends such
    // a link on to be refused below instead of being taken for an empty file.
    if (!info.exists() && !info.isSymLink())
        return QString();
    // Checked before opening, since opening or reading a device or a pipe could block.
    if (!info.isFile())
        return u"it is not a regular file"_s;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return u"it could not be read: "_s + file.errorString();
    *contents = file.read(sizeLimit + 1);
    // One byte more than the limit was asked for: 65537 bytes prove the file too large, while
    // exactly 65536 still pass.
    if (contents->size() > sizeLimit)
        return u"it is larger than "_s + QString::number(sizeLimit / 1024) + u" KiB"_s;
    return QString();
}

} // namespace

QString PortsConfig::defaultPath()
{
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only as an absolute path; unset, empty or relative, ~/.config.
    if (!home.startsWith(u'/'))
        home = QDir::homePath() + u"/.config"_s;
    return home + u"/tervane/ports.conf"_s;
}

PortsConfig PortsConfig::parse(const QByteArray &contents)
{
    PortsConfig config;
    const QList<QByteArray> lines = linesOf(contents);
    // The group in force carries over from line to line. A second [Ports] after another group
    // switches back to InPorts, so both sections count.
    enum { BeforeAnyGroup, InPorts, InOther } where = BeforeAnyGroup;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = int(i + 1);
        const Line line = parseLine(lines.at(i));
        switch (line.kind) {
        case Line::Blank:
        case Line::Comment:
            break;
        case Line::Group:
            where = line.name == portsGroup ? InPorts : InOther;
            if (where == InOther) {
                config.m_problems << atLine(number) + u"the group "_s + quoted(line.name)
                        + u" is not known (the panel reads only [Ports]); its lines are left out"_s;
            }
            break;
        case Line::Other:
            config.m_problems << atLine(number) + quoted(lines.at(i).trimmed())
                    + u" is neither a [group] nor a key=value line; it is left out"_s;
            break;
        case Line::Assignment: {
            // The group line has already been reported, so its assignments are passed over without
            // a problem each.
            if (where == InOther)
                break;
            if (where == BeforeAnyGroup) {
                config.m_problems << atLine(number) + quoted(lines.at(i).trimmed())
                        + u" stands before [Ports]; it is left out"_s;
                break;
            }
            const int port = portOfKey(line.name);
            if (port == 0) {
                config.m_problems << atLine(number) + quoted(line.name)
                        + u" is not a key of [Ports] (the keys are Com1 to Com4); it is left out"_s;
                break;
            }
            // entry.line is 0 until a usable line is stored. A rejected line leaves it so, and a
            // later good line for the same port still counts.
            Entry &entry = config.m_entries.at(port - 1);
            const QString key = BoardLine::PortName(port);
            // The order matters: a value is checked before the search for a duplicate, so a bad
            // second line is reported for its value. A zero byte is refused because it would cut
            // the path short wherever it is passed on as a C string.
            if (line.value.isEmpty()) {
                config.m_problems << atLine(number) + key
                        + u" is given no device; it is left out"_s;
            } else if (!line.value.startsWith('/') || line.value.contains('\0')) {
                config.m_problems << atLine(number) + key + u'=' + QString::fromUtf8(line.value)
                        + u" is not an absolute path to a device; it is left out"_s;
            } else if (entry.line != 0) {
                config.m_problems << atLine(number) + key + u" is already given on line "_s
                        + QString::number(entry.line) + u"; this line is left out"_s;
            } else {
                // The number kept here, counted from 1, is what later messages cite and what marks
                // the port as given.
                entry = { line.value, number };
            }
            break;
        }
        }
    }
    return config;
}

PortsConfig PortsConfig::read(const QString &path)
{
    QByteArray contents;
    const QString problem = readFile(path, &contents);
    if (!problem.isEmpty()) {
        // A failure to read becomes the only problem, with no line number, and all ports stay
        // without a device.
        PortsConfig config;
        config.m_problems << problem;
        return config;
    }
    return parse(contents);
}

PortsConfig::Entry PortsConfig::entry(int port) const
{
    // A port out of range gives an empty entry, the same answer as a port the file does not name;
    // at() would throw instead.
    if (port < BoardLine::FirstPort || port > BoardLine::LastPort)
        return {};
    return m_entries.at(port - 1);
}

// Works on bytes, not on parsed lines, so comments, blank lines and line endings already there
// stay untouched. It does not look for an existing line for the port: parse() takes the first
// usable one, so an added line counts only when no usable one stands before it.
QByteArray PortsConfig::withEntry(const QByteArray &contents, int port, const QByteArray &device)
{
    const QByteArray added = BoardLine::PortName(port).toLatin1() + '=' + device + '\n';
    // The offset just after the last group line or assignment of [Ports].
    qsizetype insertAt = -1;
    bool inPorts = false;
    qsizetype offset = 0;
    while (offset < contents.size()) {
        qsizetype end = contents.indexOf('\n', offset);
        // `end` lies just past the newline, or at the end of the text when the last line has none,
        // so each turn moves forward and the loop ends.
        end = end < 0 ? contents.size() : end + 1;
        QByteArray raw = contents.mid(offset, end - offset);
        if (raw.endsWith('\n'))
            raw.chop(1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        const Line line = parseLine(raw);
        if (line.kind == Line::Group)
            inPorts = line.name == portsGroup;
        // Blank lines and comments do not move the place. In "[Ports]\nCom1=/dev/a\n\n[X]\n" it
        // stays at 20, right after the assignment, and the new line goes in before the blank one.
        if (inPorts && (line.kind == Line::Group || line.kind == Line::Assignment))
            insertAt = end;
        offset = end;
    }
    QByteArray result = contents;
    // With no [Ports] line found, the group is added at the end. An unfinished last line is closed
    // first, or "[Ports]" would be joined to it.
    if (insertAt < 0) {
        if (!result.isEmpty() && !result.endsWith('\n'))
            result += '\n';
        return result + "[Ports]\n" + added;
    }
    // The last line of the group may end the text without a newline. For "[Ports]\nCom1=/dev/a",
    // 19 bytes long, a newline is added and the place moves from 19 to 20.
    if (insertAt == result.size() && !result.isEmpty() && !result.endsWith('\n')) {
        result += '\n';
        insertAt = result.size();
    }
    return result.insert(insertAt, added);
}

QString PortsConfig::store(const QString &path, int port, const QByteArray &device)
{
    // The file is read again here, so lines the user changed since the last look are kept. Any
    // failure returns before anything is written.
    QByteArray contents;
    const QString problem = readFile(path, &contents);
    if (!problem.isEmpty())
        return problem;
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return u"its folder could not be made"_s;
    // Written to a new file that then takes the old one's place: a crash or a
    // full disk leaves the old file whole, never half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return u"it could not be written: "_s + file.errorString();
    // The result of write() need not be checked here: QSaveFile remembers a failed write, and
    // commit() then returns false and leaves the old file in place.
    file.write(withEntry(contents, port, device));
    if (!file.commit())
        return u"it could not be written: "_s + file.errorString();
    return QString();
}
