/*
 * Turns "IDS_" identifiers into the active language's strings, fills their printf-style
 * placeholders in order from string arguments, and converts core messages and device bytes into
 * text for display.
 */
#include "Texts.h"

#include "Cp1251.h"

QString Tr(const char* id) {
    return qtTrId(id);
}

QString FormatText(const QString& format, const QStringList& args) {
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        QChar c = format[i];
        // A percent sign as the last character is copied as it is.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        QChar conversion = format[i + 1];
        if (conversion == u'%') {
            out += u'%';
            ++i;
        } else if (conversion == u's' || conversion == u'd' || conversion == u'u') {
            // A missing argument prints nothing but still uses up its place; for example "%d of
            // %s" with the one argument "3" gives "3 of ".
            if (next < args.size())
                out += args[next];
            ++next;
            ++i;
        } else {
            // Any other conversion keeps its percent sign, and the next pass copies the letter
            // after it.
            out += c;
        }
    }
    return out;
}

QString TrFormat(const char* id, const QStringList& args) {
    return FormatText(Tr(id), args);
}

QString MessageText(const TMessage& message) {
    QStringList args;
    for (const std::string& a : message.Args)
        args << QString::fromStdString(a);
    QString text = TrFormat(message.Id.c_str(), args);
    if (!message.Detail.empty())
        text += "\n\n" + QString::fromStdString(message.Detail);
    return text;
}

QString DeviceText(const std::string& bytes) {
    return QString::fromStdString(DecodeCp1251(bytes));
}
