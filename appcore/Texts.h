#pragma once
// Texts of the active language. Every caption, hint and message is looked up by its "IDS_"
// identifier at the moment of use, so a language switch reaches whatever is shown next.
#include "Message.h"

#include <QString>
#include <QStringList>

QString Tr(const char* id);
// printf-style format of the language's text: %s and %d take the next argument, %% is a percent sign.
QString FormatText(const QString& format, const QStringList& args);
QString TrFormat(const char* id, const QStringList& args);
// A core message: its text with the arguments, then the technical detail on a line of its own.
QString MessageText(const TMessage& message);
// A device text (Windows-1251 bytes) for people to read.
QString DeviceText(const std::string& bytes);
