#include <QMetaEnum>

#include "db/DataSet.h"

namespace db {

TFieldType fieldTypeFromName(const QString& name)
{
    const QMetaEnum e = QMetaEnum::fromType<TFieldType>();
    bool ok = false;
    const int v = e.keyToValue(name.trimmed().toLatin1().constData(), &ok);
    return ok ? TFieldType(v) : ftUnknown;
}

void TParam::setAsString(const QString& s)
{
    m_value = s;
    if (m_dataType == ftUnknown) m_dataType = ftString;
}

void TParam::setAsInteger(int v)
{
    m_value = v;
    m_dataType = ftInteger;
}

void TParam::setAsSmallInt(int v)
{
    m_value = v;
    m_dataType = ftSmallint;
}

void TParam::setAsLargeInt(qlonglong v)
{
    m_value = v;
    m_dataType = ftLargeint;
}

void TParam::setAsBlob(const QByteArray& v)
{
    m_value = v;
    m_dataType = ftBlob;
}

TParam* TParams::FindParam(const QString& name)
{
    for (TParam& p : m_list)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

TParam* TParams::ParamByName(const QString& name)
{
    if (TParam* p = FindParam(name)) return p;
    throw rtl::EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

TParam* TParams::CreateParam(TFieldType type, const QString& name, TParamType paramType)
{
    TParam p(name, type);
    p.setParamType(paramType);
    m_list.append(p);
    return &m_list.last();
}

void TParams::AssignNames(const QStringList& names)
{
    QList<TParam> next;
    for (const QString& n : names) {
        bool seen = false;
        for (const TParam& q : next)
            if (q.Name().compare(n, Qt::CaseInsensitive) == 0) seen = true;
        if (seen) continue;
        if (TParam* old = FindParam(n)) {
            TParam kept = *old;
            kept.setName(n);
            next.append(kept);
        } else {
            next.append(TParam(n));
        }
    }
    m_list = next;
}

bool TParams::readCollection(const QVariant& items)
{
    if (items.metaType() != QMetaType::fromType<QVariantList>()) return false;
    const QMetaEnum paramTypes = QMetaEnum::fromType<TParamType>();
    for (const QVariant& item : items.toList()) {
        const QVariantMap m = item.toMap();
        const QString name = m.value(QStringLiteral("Name")).toString();
        if (name.isEmpty()) return false;
        TParam* p = FindParam(name);
        if (!p) p = CreateParam(ftUnknown, name);
        if (m.contains(QStringLiteral("DataType")))
            p->setDataType(fieldTypeFromName(m.value(QStringLiteral("DataType")).toString()));
        if (m.contains(QStringLiteral("ParamType"))) {
            bool ok = false;
            const int v = paramTypes.keyToValue(
                m.value(QStringLiteral("ParamType")).toString().toLatin1().constData(), &ok);
            if (ok) p->setParamType(TParamType(v));
        }
        if (m.contains(QStringLiteral("Value"))) p->setValue(m.value(QStringLiteral("Value")));
    }
    return true;
}

}  // namespace db
