/*
 * Supplies the default component behaviour, the calls to event handlers, and two process-wide
 * stores: the table of makers by class name and the failure reporter. Both stores are
 * function-local statics, built on first use, so static registration objects in other translation
 * units can fill the table before main. The reader later creates its objects through that table.
 */
#include "Component.h"

#include <QHash>
#include <QWidget>
#include <QtGlobal>

namespace forms {

void Component::setParentComponent(QObject* parent)
{
    auto* self = dynamic_cast<QWidget*>(this);
    auto* parentWidget = qobject_cast<QWidget*>(parent);
    // Both casts must succeed, so a widget nested in a non-widget keeps the parent it was created
    // with.
    if (self && parentWidget)
        self->setParent(parentWidget);
}

bool Component::bindEvent(const QByteArray&, QObject*, const QMetaMethod&) { return false; }

bool Component::setSpecialProperty(const QByteArray&, const QVariant&) { return false; }

void invokeHandler(QObject* owner, const QMetaMethod& handler, void** args)
{
    void* noReturn = nullptr;
    if (!args[0])
        args[0] = noReturn;
    QMetaObject::metacall(owner, QMetaObject::InvokeMetaMethod, handler.methodIndex(), args);
}

TNotifyEvent notifyHandler(QObject* owner, const QMetaMethod& handler)
{
    // The owner is captured as a plain pointer, so the returned callback must not outlive it.
    return [owner, handler](QObject* sender) {
        void* args[] = {nullptr, &sender};
        invokeHandler(owner, handler, args);
    };
}

namespace {
ExceptionReporter& exceptionReporter()
{
    static ExceptionReporter reporter;
    return reporter;
}
}  // namespace

void setExceptionReporter(ExceptionReporter reporter) { exceptionReporter() = std::move(reporter); }

void reportException(std::exception_ptr failure)
{
    if (exceptionReporter()) {
        exceptionReporter()(failure);
        return;
    }
    // Rethrowing is how the stored exception regains its type, so that what() can be read.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    } catch (...) {
        qWarning("unknown failure");
    }
}

namespace {
QHash<QByteArray, ComponentMaker>& registry()
{
    static QHash<QByteArray, ComponentMaker> makers;
    return makers;
}
}  // namespace

void registerClass(const QByteArray& className, ComponentMaker maker) { registry().insert(className, std::move(maker)); }

QObject* createComponent(const QByteArray& className, QObject* owner)
{
    auto it = registry().constFind(className);
    return it == registry().constEnd() ? nullptr : (*it)(owner);
}

bool isRegistered(const QByteArray& className) { return registry().contains(className); }

}  // namespace forms
