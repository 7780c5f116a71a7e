/*
 * Turns a JSON case file into pictures and measures. LoadCaseFile checks the whole file and yields
 * one TCaseControl for each entry; RunCases then sends each to RunMarkup, RunDialog or RunControl
 * by its type. These build the subject, apply the entry's fields, save a picture through the
 * shared TSnapshot and return a JSON object of measures. For a dialog or control, an "after" group
 * changes the same object and gives a second picture. Faults in the file or in a property value
 * leave as ECaseError.
 */
#include "CaseRunner.h"

#include "Artwork.h"

#include "kit/Animator.h"
#include "kit/ButtonEdit.h"
#include "kit/HTMLLabel.h"
#include "kit/LinkState.h"
#include "kit/Marquee.h"
#include "kit/MoreImage.h"
#include "kit/Panels.h"
#include "kit/PictureButton.h"
#include "messages/gui/DialogMessage.h"
#include "messages/gui/DialogWindow.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tradeshell::gallery {

namespace {

// The limit is in logical units, so at scale 2 a side may reach 8000 pixels.
constexpr int kMaxSide = 4000;
constexpr int kDialogMessageWidth = 329; // the dialog's message area

// The one list of accepted types. "markup" and "Tfrm_Dialog" are dispatched in RunCases; each
// other name needs its own branch in MakeControl, whose last return stands for TGxButtonEdit. A
// name added here alone would therefore produce a button edit.
const QStringList& Types()
{
    static const QStringList types = {"TGxContainer",  "TGxPanel",     "TGxMovePanel", "TGxPictureButton",
                                      "TRbLinkState",  "TRbMoreImage", "TGxHTMLLabel", "TGxMarquee",
                                      "TGxAnimator",   "TGxButtonEdit", "Tfrm_Dialog", "markup"};
    return types;
}

// Thrown while cases are running, this ends the whole run: RunCases returns no measures, though
// pictures saved by earlier cases stay on disk.
[[noreturn]] void Fail(const QString& caseName, const QString& why)
{
    throw ECaseError(QStringLiteral("case %1: %2").arg(caseName, why).toStdString());
}

bool IsSize(const QJsonValue& value)
{
    // Comparing the double with the integer refuses fractions: 40.5 fails, 40 passes.
    if (!value.isArray() || value.toArray().size() != 2) return false;
    for (const QJsonValue& side : value.toArray())
        if (!side.isDouble() || side.toDouble() != side.toInt() || side.toInt() < 1 || side.toInt() > kMaxSide) return false;
    return true;
}

// Only for a value that IsSize has accepted, since both elements are read without a check.
QSize ToSize(const QJsonValue& value) { return QSize(value.toArray()[0].toInt(), value.toArray()[1].toInt()); }

QJsonArray SizeJson(QSize size) { return QJsonArray{size.width(), size.height()}; }

// Checks the form of the known fields before any control is made. An absent field passes, and an
// unknown one is ignored. Property names and values are left to SetProperties, which needs the
// live object to judge them.
void CheckEntry(const TCaseControl& control)
{
    const QJsonObject& entry = control.entry;
    if (entry.contains("text") && !entry["text"].isString()) Fail(control.name, "\"text\" must be a string");
    if (entry.contains("size") && !IsSize(entry["size"]))
        Fail(control.name, QStringLiteral("\"size\" must be [width, height], each 1 to %1").arg(kMaxSide));
    for (const char* key : {"properties", "after", "font"})
        if (entry.contains(key) && !entry[key].isObject()) Fail(control.name, QStringLiteral("\"%1\" must be an object").arg(key));
    if (entry.contains("hover") && !entry["hover"].isBool()) Fail(control.name, "\"hover\" must be true or false");
    if (entry.contains("buttons") && !entry["buttons"].isDouble()) Fail(control.name, "\"buttons\" must be a number");
    if (entry.contains("width")) {
        const QJsonValue width = entry["width"];
        // toInt gives 0 for a number that is not whole, so 329.5 is refused here as well.
        if (!width.isDouble() || width.toInt() < 1 || width.toInt() > kMaxSide)
            Fail(control.name, QStringLiteral("\"width\" must be 1 to %1").arg(kMaxSide));
    }
    if (entry.contains("artwork")) {
        // A value that is not a string reads as empty text and is refused like an unknown name.
        const QString artwork = entry["artwork"].toString();
        if (artwork != "button" && artwork != "key" && artwork != "spinner")
            Fail(control.name, "\"artwork\" must be \"button\", \"key\" or \"spinner\"");
    }
}

// The size is that of one frame, not of the strip. Names other than "button" and "key" get the
// spinner, whose frames are square with the shorter side.
QImage Artwork(const QString& name, QSize size, qreal ratio)
{
    if (name == "button") return ButtonStrip(size, ratio);
    if (name == "key") return KeyStrip(size, ratio);
    return SpinnerStrip(std::min(size.width(), size.height()), ratio);
}

// The JSON value as the property's type; enums and flags of the kit are given as numbers.
QVariant ToPropertyValue(const QMetaProperty& property, const QJsonValue& value, qreal ratio)
{
    // An invalid QVariant returned from here means that the value does not fit the property;
    // SetProperties turns it into a case error.
    const QMetaType type = property.metaType();
    if (type == QMetaType::fromType<QImage>() && value.isString()) {
        const QString text = value.toString();
        // The 8 is the length of "artwork:", so "artwork:key" asks for "key". The property gets
        // the whole strip, with frames of 34 by 34. Other text is taken as the path of an image
        // file.
        if (text.startsWith("artwork:")) return Artwork(text.mid(8), QSize(34, 34), ratio);
        QImage image(text);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    if (property.isEnumType() && value.isString()) {
        bool ok = false;
        const QByteArray keys = value.toString().toLatin1();
        // Flags accept several keys joined by "|", while a plain enum accepts exactly one.
        const int number = property.isFlagType() ? property.enumerator().keysToValue(keys, &ok)
                                                 : property.enumerator().keyToValue(keys, &ok);
        if (!ok) return QVariant();
        QVariant result(number);
        // If Qt cannot convert the integer to the enum's type, the value is built directly from
        // the integer's bytes.
        return result.convert(type) ? result : QVariant(type, &number);
    }
    // Catches enum types that the property system does not report as enums. QFlags is a class, so
    // it lacks the enumeration flag and is recognised by its type name. The size test below keeps
    // the copy within the four bytes of the number.
    const bool enumLike = (type.flags() & QMetaType::IsEnumeration) || QByteArray(type.name()).startsWith("QFlags<");
    if (enumLike && value.isDouble() && type.sizeOf() <= qsizetype(sizeof(int))) {
        const int number = value.toInt();
        QVariant result(type);
        // Little-endian: the low bytes of the number are the enum's value whatever its width.
        std::memcpy(result.data(), &number, size_t(type.sizeOf()));
        return result;
    }
    QVariant result = value.toVariant();
    // Going through qint64 drops a fraction, so 2.7 becomes 2, and has room for the full range of
    // uint before the conversion to the property's type.
    if (value.isDouble() && (type == QMetaType::fromType<uint>() || type == QMetaType::fromType<int>()))
        result = QVariant(qint64(value.toDouble()));
    return result.convert(type) ? result : QVariant();
}

// Applies the properties in the order in which QJsonObject iterates, which is sorted by key and
// not the order in the file. Where one setter depends on another, put the later one into "after".
// A failure leaves the properties before it already set.
void SetProperties(QObject& object, const QString& caseName, const QJsonObject& properties, qreal ratio)
{
    const QMetaObject* meta = object.metaObject();
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const int index = meta->indexOfProperty(it.key().toLatin1().constData());
        // QObject::setProperty would quietly add a dynamic property for a misspelt name; looking
        // the name up first makes it an error.
        if (index < 0) Fail(caseName, QStringLiteral("%1 has no property %2").arg(meta->className(), it.key()));
        const QMetaProperty property = meta->property(index);
        if (!property.isWritable()) Fail(caseName, QStringLiteral("the property %1 cannot be set").arg(it.key()));
        const QVariant value = ToPropertyValue(property, it.value(), ratio);
        if (!value.isValid() || !property.write(&object, value))
            Fail(caseName, QStringLiteral("%1 cannot be set to %2 (a %3)")
                               .arg(it.key(), QString::fromUtf8(QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact)),
                                    QLatin1String(property.typeName())));
    }
}

// Reads back what the object holds now, not what was asked for, so a setter that adjusts its value
// shows in the measures. A name in both groups appears once, with its current value.
QJsonObject ReadProperties(const QObject& object, const QJsonObject& entry)
{
    QJsonObject values;
    for (const char* group : {"properties", "after"}) {
        // A missing group reads as an empty object and adds nothing.
        const QJsonObject properties = entry[group].toObject();
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            const QVariant value = object.property(it.key().toLatin1().constData());
            QJsonValue json = QJsonValue::fromVariant(value);
            // Null for a valid value means that Qt found no JSON form for it. Enums and flags are
            // then given as numbers, as ToPropertyValue accepts them, and the rest as text, which
            // may be empty.
            if (json.isNull() && value.isValid()) {
                const QMetaType type = value.metaType();
                if ((type.flags() & QMetaType::IsEnumeration) || QByteArray(type.name()).startsWith("QFlags<")) {
                    // Starts at zero because an enum of one byte fills just the lowest byte of the
                    // number.
                    int number = 0;
                    std::memcpy(&number, value.constData(), size_t(std::min<qsizetype>(type.sizeOf(), sizeof(int))));
                    json = number;
                } else {
                    json = value.toString();
                }
            }
            values[it.key()] = json;
        }
    }
    return values;
}

void ApplyFont(QWidget& widget, const QJsonObject& description)
{
    if (description.isEmpty()) return;
    // Starting from the widget's own font keeps whatever the description leaves out. A pixel size
    // that is missing, zero or negative is skipped.
    QFont font = widget.font();
    if (description.contains("family")) font.setFamily(description["family"].toString());
    if (description["pixelSize"].toInt() > 0) font.setPixelSize(description["pixelSize"].toInt());
    if (description.contains("bold")) font.setBold(description["bold"].toBool());
    widget.setFont(font);
}

// A line edit takes the text as its content, and that test comes first, so it holds even for an
// edit that has a Caption too. Other controls need a Caption property; without one the text is
// ignored and no dynamic property is created.
void ApplyText(QWidget& control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
        edit->setText(text);
        return;
    }
    if (control.metaObject()->indexOfProperty("Caption") >= 0) control.setProperty("Caption", text);
}

// The name merely switches the artwork on: the control's class decides which strip it gets, so
// "key" on a picture button still gives button faces. Classes other than these three are left as
// they are. The frames take the control's present size, so a requested size must be applied before
// this call.
void ApplyArtwork(QWidget& control, const QString& name, qreal ratio)
{
    if (name.isEmpty()) return;
    const QSize frame = control.size().isEmpty() ? QSize(34, 34) : control.size();
    if (auto* button = qobject_cast<kit::TGxPictureButton*>(&control)) {
        // The count must match the three frames that ButtonStrip draws, since all three are
        // indexed on the next line.
        const QList<QImage> frames = CutStrip(ButtonStrip(frame, ratio), 3);
        button->SetPictures(frames[0], frames[1], frames[2]);
    } else if (auto* key = qobject_cast<kit::TRbMoreImage*>(&control)) {
        key->SetGlyph(KeyStrip(frame, ratio));
        key->SetNumGlyphs(4);
    } else if (auto* animator = qobject_cast<kit::TGxAnimator*>(&control)) {
        const int side = std::min(frame.width(), frame.height());
        // The second argument is the frame's side in device pixels: 34 at ratio 2 gives 68.
        animator->SetStrip(SpinnerStrip(side, ratio), int(side * ratio));
    }
}

// With a parent, the parent owns the new control; with null, the caller must take it over.
QWidget* MakeControl(const QString& type, QWidget* parent)
{
    if (type == "TGxContainer") return new kit::TGxContainer(parent);
    if (type == "TGxPanel") return new kit::TGxPanel(parent);
    if (type == "TGxMovePanel") return new kit::TGxMovePanel(parent);
    if (type == "TGxPictureButton") return new kit::TGxPictureButton(parent);
    if (type == "TRbLinkState") return new kit::TRbLinkState(parent);
    if (type == "TRbMoreImage") return new kit::TRbMoreImage(parent);
    if (type == "TGxHTMLLabel") return new kit::TGxHTMLLabel(parent);
    if (type == "TGxMarquee") return new kit::TGxMarquee(parent);
    if (type == "TGxAnimator") return new kit::TGxAnimator(parent);
    return new kit::TGxButtonEdit(parent);
}

// Stands in for a real pointer. sendEvent delivers at once, so the control has handled the event
// before its picture is taken.
void Hover(QWidget& control)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&control, &enter);
}

QJsonObject Measures(const TCaseControl& control, const TSnapshot& snapshot)
{
    return QJsonObject{{"name", control.name}, {"type", control.type}, {"scale", snapshot.Scale()}};
}

// Draws a message without any window. The picture is cut to the content, while the measures give
// the full content height even where the picture had to stop at the surface's end.
QJsonObject RunMarkup(const TCaseControl& control, TSnapshot& snapshot)
{
    const int width = control.entry["width"].toInt(kDialogMessageWidth);
    const std::string text = control.entry["text"].toString().toStdString();
    const int scale = snapshot.Scale();
    const TDialogMessage message = DrawDialogMessage(width, scale, Qt::white, text);
    const int contentHeight = message.ContentHeight();
    // At least one row is kept, so that an empty message still gives a picture.
    const int shown = std::clamp(contentHeight, 1, int(TDialogMessage::kSurfaceHeight));
    // The surface is addressed in device pixels: a width of 329 at scale 2 copies 658 columns.
    QImage picture = message.surface.copy(0, 0, width * scale, shown * scale);
    picture.setDevicePixelRatio(scale);
    snapshot.SaveImage(picture, control.name);
    QJsonObject measures = Measures(control, snapshot);
    measures["width"] = width;
    measures["lineCount"] = message.lineCount;
    measures["lineHeight"] = message.lineHeight;
    measures["contentHeight"] = contentHeight;
    return measures;
}

// Text and kind are set first, so the entry's properties can override them, and the buttons are
// arranged last, before the dialog is shown. The size and line measures are read after Settle,
// once the dialog is up.
QJsonObject RunDialog(const TCaseControl& control, TSnapshot& snapshot)
{
    Tfrm_Dialog dialog;
    dialog.SetText(control.entry["text"].toString().toStdString());
    dialog.SetKind(0);
    SetProperties(dialog, control.name, control.entry["properties"].toObject(), snapshot.Scale());
    if (control.entry.contains("buttons")) dialog.ArrangeButtons(control.entry["buttons"].toInt());
    dialog.show();
    Settle();
    snapshot.Save(dialog, control.name);
    QJsonObject measures = Measures(control, snapshot);
    measures["size"] = SizeJson(dialog.size());
    measures["lineCount"] = dialog.LineCount();
    measures["topOffset"] = dialog.TopOffset();
    // The message area as it shows: the view that scrolls the message once the form is as tall as
    // the work area.
    measures["messageHeight"] = dialog.findChild<QWidget*>(QStringLiteral("scr_Msg"))->height();
    // The same dialog is changed while it is still shown, so the second picture shows the effect
    // of the change and not of a fresh start.
    if (control.entry.contains("after")) {
        SetProperties(dialog, control.name, control.entry["after"].toObject(), snapshot.Scale());
        Settle();
        snapshot.Save(dialog, control.name + "-after");
        measures["sizeAfter"] = SizeJson(dialog.size());
    }
    measures["properties"] = ReadProperties(dialog, control.entry);
    dialog.hide();
    return measures;
}

// Builds one control, applies font, size, text, artwork and properties in that order, and paints
// it. The properties come last so that they win over what the shorthand fields have set.
QJsonObject RunControl(const TCaseControl& control, TSnapshot& snapshot)
{
    const QJsonObject& entry = control.entry;
    const qreal ratio = snapshot.Scale();
    // The move panel fills its parent and the edit's caption sits left of it in the parent, so
    // both are drawn on a holder.
    const bool held = control.type == "TGxMovePanel" || control.type == "TGxButtonEdit";
    // Owns everything made here, also when SetProperties throws. A held control belongs to this
    // holder as its child; otherwise the holder is discarded below and the control itself becomes
    // the root.
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    QWidget* widget = MakeControl(control.type, held ? root.get() : nullptr);
    if (!held) root.reset(widget);
    widget->setObjectName(control.name);

    ApplyFont(*widget, entry["font"].toObject());
    // Sized a first time so that ApplyArtwork draws its frames to fit.
    if (entry.contains("size")) widget->resize(ToSize(entry["size"]));
    if (entry.contains("text")) ApplyText(*widget, entry["text"].toString());
    ApplyArtwork(*widget, entry["artwork"].toString(), ratio);
    SetProperties(*widget, control.name, entry["properties"].toObject(), ratio);
    // Sized again because text, artwork or properties may have changed the size. Without a
    // requested size the control takes its hint, or 100 by 30 if it has none; an HTML label keeps
    // the size it has reached by itself.
    if (entry.contains("size"))
        widget->resize(ToSize(entry["size"]));
    else if (!qobject_cast<kit::TGxHTMLLabel*>(widget))
        widget->resize(widget->sizeHint().isValid() ? widget->sizeHint() : QSize(100, 30));
    if (held) {
        constexpr int kCaptionRoom = 80;
        const bool edit = control.type == "TGxButtonEdit";
        // An edit of 120 by 24 gets a holder of 200 by 24 and sits at x = 80, which leaves the
        // caption its room on the left.
        root->resize(widget->width() + (edit ? kCaptionRoom : 0), widget->height());
        if (edit) widget->move(kCaptionRoom, 0);
    }
    // Polishing normally comes with the first show; asking for it here puts style and font in
    // place before the control is measured.
    root->ensurePolished();
    if (entry["hover"].toBool()) Hover(*widget);

    QJsonObject measures = Measures(control, snapshot);
    measures["size"] = SizeJson(widget->size());
    measures["sizeHint"] = SizeJson(widget->sizeHint());
    if (auto* label = qobject_cast<kit::TGxHTMLLabel*>(widget)) measures["labelText"] = label->GetLabelText();
    // Saves the root and not the control, so that a caption drawn beside the edit is in the
    // picture.
    snapshot.Save(*root, control.name);

    if (entry.contains("after")) {
        SetProperties(*widget, control.name, entry["after"].toObject(), ratio);
        Settle();
        measures["sizeAfter"] = SizeJson(widget->size());
        if (auto* label = qobject_cast<kit::TGxHTMLLabel*>(widget)) measures["labelTextAfter"] = label->GetLabelText();
        snapshot.Save(*root, control.name + "-after");
    }
    // Read last, so the values are those after the "after" group.
    measures["properties"] = ReadProperties(*widget, entry);
    return measures;
}

} // namespace

QStringList CaseControlTypes() { return Types(); }

// Every entry is checked before the list is returned, so a fault in the last one stops the job
// before any picture is made.
std::vector<TCaseControl> LoadCaseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ECaseError("cannot read the case file " + path.toStdString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw ECaseError(QStringLiteral("case file %1 is no valid JSON: %2 at byte %3")
                             .arg(path, error.errorString())
                             .arg(error.offset)
                             .toStdString());
    if (!document.isObject() || !document.object()["controls"].isArray())
        throw ECaseError("case file " + path.toStdString() + " needs an object with a \"controls\" array");

    // A name becomes a file name in OUTDIR: plain characters only, so that it cannot reach elsewhere.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]{0,79}$"));
    std::vector<TCaseControl> controls;
    QSet<QString> names;
    const QJsonArray entries = document.object()["controls"].toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Entries are counted from 1 in messages: the first is "entry 1".
        const QString where = QStringLiteral("%1 (entry %2)").arg(path).arg(i + 1);
        if (!entries[i].isObject()) throw ECaseError(where.toStdString() + ": each control must be an object");
        // A missing name or type becomes empty text, which the checks below refuse.
        TCaseControl control{entries[i]["name"].toString(), entries[i]["type"].toString(), entries[i].toObject()};
        if (!plainName.match(control.name).hasMatch())
            throw ECaseError(where.toStdString() +
                             ": \"name\" must be 1 to 80 letters, digits, \"_\", \"-\" or \".\", not starting with \".\"");
        // Two cases with one name would write to the same picture file.
        if (names.contains(control.name)) throw ECaseError(where.toStdString() + ": the name " + control.name.toStdString() + " is used twice");
        names.insert(control.name);
        if (!Types().contains(control.type))
            throw ECaseError(where.toStdString() + ": unknown type \"" + control.type.toStdString() + "\"; one of " +
                             Types().join(", ").toStdString());
        CheckEntry(control);
        controls.push_back(std::move(control));
    }
    return controls;
}

// Runs the cases one after another in file order; the first exception ends the loop and passes to
// the caller.
QJsonArray RunCases(const std::vector<TCaseControl>& controls, TSnapshot& snapshot)
{
    QJsonArray results;
    for (const TCaseControl& control : controls) {
        if (control.type == "markup")
            results.append(RunMarkup(control, snapshot));
        else if (control.type == "Tfrm_Dialog")
            results.append(RunDialog(control, snapshot));
        else
            results.append(RunControl(control, snapshot));
    }
    return results;
}

} // namespace tradeshell::gallery
