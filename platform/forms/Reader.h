#pragma once
// The form reader: builds a root object and its components from a form definition.
//
// A definition is text, one `object Name: TClass ... end` block per component, nested by parent.
// Components are made through the factory (createComponent) in file order, owned by the root;
// properties go through Qt's meta-object system, and what it cannot express goes to
// Component::setSpecialProperty with the parsed value:
//   'text'            QString          123 / -11        qint64
//   1.5               double           True / False     bool
//   Ident             QString          [a, b]           QStringList
//   ('a' 'b')         QStringList      {0A1B}           QByteArray
//   < item ... end >  QVariantList of QVariantMap (property name -> value as above)
// `OnX = Handler` binds the root's Q_INVOKABLE method `Handler` through Component::bindEvent.
// A reference `Prop = Other.comp` names a component of another loaded root; one to a root that has
// not loaded yet is completed as soon as a root of that name has loaded.
#include <QObject>
#include <QString>

namespace forms {

// Reads the definition at `source` (a resource path such as ":/forms/TFINICIO") or, when it does
// not start with ":/" or "/", the definition text itself, into `root` (heap-allocated, already
// constructed; its class must be the definition's root class or one it derives from).
// Then runs the root's Loaded(), then each component's Loaded() in file order.
// On any failure frees `root` with everything made so far and rethrows; a defect in the
// definition raises rtl::EReadError naming the form, the component and the word not understood.
void ReadComponent(QObject* root, const QString& source);

// The loaded root object of that name, or nullptr.
QObject* FindGlobalComponent(const QString& name);

// The resource path of the definition of a class: ":/forms/" + the class name in upper case.
QString formResourcePath(const char* className);

}  // namespace forms
