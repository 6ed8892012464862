#pragma once
// Who signs the protocols: the laboratory (organisation, its address or accreditation line, a logo
// image), printed in the protocol's page footer, and the inspector (name and qualification), kept
// per operating-system user, since several inspectors may share one workstation and its settings
// file. The inspector's name is also the name a conclusion is saved under; without one, the
// operating-system user's. The window's settings dialog writes them; the window and kestactl read
// them from the one settings file.
//
//   [Laboratory]
//   Organisation=...
//   Address=...
//   Logo=...                    (an image file; a relative path is taken from the program's folder)
//   [Inspectors]
//   LOGIN\Name=...
//   LOGIN\Qualification=...
#include <QString>

class QSettings;

struct TLaboratory {
    QString Organisation;
    QString Address;
    QString Logo;

    bool Empty() const {
        return Organisation.trimmed().isEmpty() && Address.trimmed().isEmpty() && Logo.trimmed().isEmpty();
    }
};

struct TInspector {
    QString Name;
    QString Qualification;
};

TLaboratory ReadLaboratory(const QSettings& settings);
void WriteLaboratory(QSettings& settings, const TLaboratory& lab);
// The inspector of the operating-system user login.
TInspector ReadInspector(const QSettings& settings, const QString& login);
void WriteInspector(QSettings& settings, const QString& login, const TInspector& inspector);

// The login of the user running the program; "unknown" when the system names none.
QString OsUserName();
// The name a conclusion is saved under: the inspector's own name when set, else the login.
QString ConclusionWriter(const TInspector& inspector, const QString& login);
// The writer of the user running the program, from the settings.
QString ConclusionWriter(const QSettings& settings);
