// The --case job: the controls and markup texts a small JSON file describes are made, painted,
// changed and painted again, saved as pictures, and measured.
//
//   {"controls": [{"name": "tips", "type": "TGxHTMLLabel", "text": "a<BR>b", "size": [200, 40],
//                  "properties": {"Spacing": 6}, "after": {"Blinking": true}}, ...]}
//
// docs/GALLERY.md describes every field.
#pragma once

#include "Snapshot.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <stdexcept>
#include <vector>

namespace tradeshell::gallery {

// A case file that cannot be used; the message names the file and the fault.
class ECaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCaseControl {
    QString name; // the picture's file name without ".png"
    QString type;
    QJsonObject entry;
};

// Reads and checks the file; throws ECaseError.
std::vector<TCaseControl> LoadCaseFile(const QString& path);

// The control types a case may name.
QStringList CaseControlTypes();

// Makes, paints and measures every control; the measures of each, in file order. Throws
// ECaseError for a property that cannot be set and std::runtime_error when a picture cannot be
// written.
QJsonArray RunCases(const std::vector<TCaseControl>& controls, TSnapshot& snapshot);

} // namespace tradeshell::gallery
