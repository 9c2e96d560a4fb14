#pragma once
// A non-visual container of components (connections, data sets, data sources).
#include <QObject>

#include "forms/Component.h"

namespace forms {

class TDataModule : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(bool OldCreateOrder READ OldCreateOrder WRITE setOldCreateOrder)
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
public:
    Q_INVOKABLE explicit TDataModule(QObject* owner);
    // Frees its components the last of the definition first.
    ~TDataModule() override;

    // Design-time settings a definition may carry; they have no effect.
    bool OldCreateOrder() const { return m_oldCreateOrder; }
    void setOldCreateOrder(bool v) { m_oldCreateOrder = v; }
    int Left() const { return m_left; }
    void setLeft(int v) { m_left = v; }
    int Top() const { return m_top; }
    void setTop(int v) { m_top = v; }
    int Height() const { return m_height; }
    void setHeight(int v) { m_height = v; }
    int Width() const { return m_width; }
    void setWidth(int v) { m_width = v; }

private:
    bool m_oldCreateOrder = false;
    int m_left = 0, m_top = 0, m_height = 0, m_width = 0;
};

// Frees the children of `parent` in reverse order of creation.
void freeChildrenReversed(QObject* parent);

}  // namespace forms
