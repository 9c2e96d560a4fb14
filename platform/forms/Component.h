#pragma once
// What every component that a form definition can create offers the form reader.
#include <QByteArray>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>

#include "rtl/SysUtils.h"

namespace forms {

using TNotifyEvent = std::function<void(QObject* Sender)>;

// Mixin beside QObject (or a QWidget subclass). The reader finds it with dynamic_cast.
class Component {
public:
    virtual ~Component() = default;

    // Called once for each component after the whole definition was read and every reference
    // resolved, in file order; this is where a connection connects and a data set opens.
    virtual void Loaded() {}

    // A nested object block: `parent` is the enclosing component (a panel for a control,
    // a data set for a field). The default re-parents widgets into widgets; others ignore it.
    virtual void setParentComponent(QObject* parent);

    // `OnX = Handler`: attach the owner's handler to event `event` ("OnChange", "OnClick", ...).
    // Returns false when the component has no such event (the reader then reports the word).
    virtual bool bindEvent(const QByteArray& event, QObject* owner, const QMetaMethod& handler);

    // Set a property that Qt's meta-object system cannot express (lists, collections, nested
    // blocks like `SQL.Strings`, `Params`, `FieldDefs`). `value` holds the raw parsed value:
    // a QString, qint64, double, bool, QStringList, or a QVariantList of QVariantMaps for `< item ... end >`.
    // Returns false when the name is unknown.
    virtual bool setSpecialProperty(const QByteArray& name, const QVariant& value);
};

// Calls `handler` on `owner` with raw arguments, bypassing Qt's argument type checks so that
// reference parameters (TCloseAction&) work: args[0] is the return slot (may be null), args[i]
// points at the i-th argument. Exceptions pass through.
void invokeHandler(QObject* owner, const QMetaMethod& handler, void** args);

// A TNotifyEvent that calls a handler `void H(QObject* Sender)` of `owner`.
TNotifyEvent notifyHandler(QObject* owner, const QMetaMethod& handler);

// The component named `name` owned by `root` (directly or below), of class T. A class binds its
// named members with this once its definition is read; a missing or mistyped one is an error.
template <class T>
T* FindComponent(QObject* root, const char* name)
{
    auto* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw rtl::EReadError(QStringLiteral("%1 has no component %2 of class %3")
                                  .arg(root->objectName(), QString::fromLatin1(name),
                                       QString::fromLatin1(T::staticMetaObject.className())));
    return found;
}
#define FORMS_BIND(member) (member = ::forms::FindComponent<std::remove_pointer_t<decltype(member)>>(this, #member))

// Where a component reports a failure it cannot pass on (a commit that fails while the component is
// freed, for instance). The window layer installs the application's error box; without a
// reporter the failure goes to qWarning.
using ExceptionReporter = std::function<void(std::exception_ptr)>;
void setExceptionReporter(ExceptionReporter reporter);
void reportException(std::exception_ptr failure);

// Factory keyed by class name, filled by each platform library as it loads.
using ComponentMaker = std::function<QObject*(QObject* owner)>;
void registerClass(const QByteArray& className, ComponentMaker maker);
QObject* createComponent(const QByteArray& className, QObject* owner);  // nullptr if unknown
bool isRegistered(const QByteArray& className);

template <class T>
struct Registration {
    explicit Registration(const char* name)
    {
        registerClass(name, [](QObject* owner) -> QObject* { return new T(owner); });
    }
};
// In one .cpp of the library: FORMS_REGISTER(TPanel); constructors take `QObject* owner`.
#define FORMS_REGISTER(T) static ::forms::Registration<T> forms_registration_##T(#T)

}  // namespace forms
