#include <QtGlobal>
#include <cmath>
#include <limits>

#include "db/DataSet.h"

namespace db {

namespace {

QString formatG(double v)
{
    // %g as the range message writes it: no exponent for the integers the fields hold.
    if (std::floor(v) == v && std::fabs(v) < 1e15) return QString::number(qlonglong(v));
    return QString::number(v, 'g', 15);
}

}  // namespace

TField::TField(QObject* owner) : QObject(owner) {}

TField::~TField()
{
    if (m_dataSet) m_dataSet->detachField(this);
}

void TField::setParentComponent(QObject* parent)
{
    if (auto* ds = qobject_cast<TDataSet*>(parent)) setDataSet(ds);
}

void TField::setDataSet(TDataSet* dataSet)
{
    if (m_dataSet == dataSet) return;
    if (m_dataSet) m_dataSet->detachField(this);
    m_dataSet = nullptr;
    if (dataSet) dataSet->attachField(this);  // sets m_dataSet
}

int TField::Index() const
{
    return m_dataSet ? m_dataSet->Fields().IndexOf(this) : -1;
}

bool TField::IsBlob() const
{
    switch (m_dataType) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftWideMemo: return true;
    default: return false;
    }
}

void TField::setLookup(bool v)
{
    if (v) m_kind = fkLookup;
    else if (m_kind == fkLookup) m_kind = fkData;
}

void TField::setLookupDataSet(TDataSet* ds)
{
    if (m_lookupDestroyed) QObject::disconnect(m_lookupDestroyed);
    m_lookupDataSet = ds;
    if (ds)
        m_lookupDestroyed = QObject::connect(ds, &QObject::destroyed, this,
                                             [this] { m_lookupDataSet = nullptr; });
}

bool TField::IsNull() const
{
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

void TField::Clear() { setValue(QVariant()); }

QVariant TField::Value() const
{
    if (!m_dataSet) raiseNoDataSet();
    return m_dataSet->fieldValue(this);
}

void TField::setValue(const QVariant& value)
{
    if (!m_dataSet) raiseNoDataSet();
    if (m_kind != fkData)
        throw rtl::EDatabaseError(QStringLiteral("Cannot modify a read-only field '%1'").arg(m_fieldName));
    m_dataSet->setFieldValue(this, Validate(value));
}

void TField::raiseNoDataSet() const
{
    throw rtl::EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(m_fieldName));
}

QString TField::AsString() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return QString();
    if (v.metaType() == QMetaType::fromType<QByteArray>()) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

void TField::setAsString(const QString& text)
{
    setValue(text);
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok) return int(n);
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) return 0;
    return rtl::StrToInt(s);
}

void TField::setAsInteger(int value) { setValue(value); }

qlonglong TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0;
    return v.toLongLong();
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0;
    return v.toDouble();
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return false;
    return v.toBool();
}

QByteArray TField::AsBytes() const { return AsString().toUtf8(); }

void TField::setAsBytes(const QByteArray& bytes) { setValue(QString::fromUtf8(bytes)); }

QVariant TField::Validate(const QVariant& value) const
{
    if (m_readOnly)
        throw rtl::EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(m_fieldName));
    return value;
}

void TField::rangeError(double value, double min, double max) const
{
    throw rtl::EDatabaseError(
        QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
            .arg(formatG(value), m_fieldName, formatG(min), formatG(max)));
}

// --- strings -----------------------------------------------------------------------------------

TStringField::TStringField(QObject* owner) : TField(owner)
{
    setDataType(ftString);
    setSize(20);
}

QVariant TStringField::Validate(const QVariant& value) const
{
    QVariant v = TField::Validate(value);
    if (!v.isValid() || v.isNull()) return QVariant();
    QString s = v.toString();
    if (Size() > 0 && s.size() > Size())
        throw rtl::EDatabaseError(
            QStringLiteral("Value '%1' is too long for field '%2' (at most %3 characters)")
                .arg(s, FieldName())
                .arg(Size()));
    return s;
}

TWideStringField::TWideStringField(QObject* owner) : TStringField(owner)
{
    setDataType(ftWideString);
}

// --- numbers -----------------------------------------------------------------------------------

TIntegerField::TIntegerField(QObject* owner) : TField(owner) { setDataType(ftInteger); }

QVariant TIntegerField::Validate(const QVariant& value) const
{
    QVariant v = TField::Validate(value);
    if (!v.isValid() || v.isNull()) return QVariant();
    double d = 0;
    if (v.metaType() == QMetaType::fromType<QString>()) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return QVariant();
        bool ok = false;
        d = double(s.toLongLong(&ok));
        if (!ok) throw rtl::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    } else {
        bool ok = false;
        d = v.toDouble(&ok);
        if (!ok) throw rtl::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    }
    double lo = double(m_typeMin), hi = double(m_typeMax);
    if (m_min != 0 || m_max != 0) {
        lo = qMax(lo, double(m_min));
        hi = qMin(hi, double(m_max));
    }
    if (d < lo || d > hi) rangeError(d, lo, hi);
    return QVariant(qlonglong(d));
}

TSmallintField::TSmallintField(QObject* owner) : TIntegerField(owner)
{
    setDataType(ftSmallint);
    m_typeMin = -32768;
    m_typeMax = 32767;
}

TLargeintField::TLargeintField(QObject* owner) : TIntegerField(owner)
{
    setDataType(ftLargeint);
    m_typeMin = std::numeric_limits<qlonglong>::min();
    m_typeMax = std::numeric_limits<qlonglong>::max();
}

TFloatField::TFloatField(QObject* owner) : TField(owner) { setDataType(ftFloat); }

TDateTimeField::TDateTimeField(QObject* owner) : TField(owner) { setDataType(ftDateTime); }

// --- blobs -------------------------------------------------------------------------------------

TBlobField::TBlobField(QObject* owner) : TField(owner) { setDataType(ftBlob); }

QByteArray TBlobField::AsBytes() const
{
    if (!DataSet()) raiseNoDataSet();
    return DataSet()->blobBytes(this);
}

void TBlobField::setAsBytes(const QByteArray& bytes)
{
    setValue(bytes.isNull() ? QVariant() : QVariant(bytes));
}

QString TBlobField::AsString() const { return QString::fromUtf8(AsBytes()); }

void TBlobField::setAsString(const QString& text)
{
    setAsBytes(text.isNull() ? QByteArray() : text.toUtf8());
}

TMemoField::TMemoField(QObject* owner) : TBlobField(owner) { setDataType(ftMemo); }

TGraphicField::TGraphicField(QObject* owner) : TBlobField(owner) { setDataType(ftGraphic); }

TField* createFieldForType(TFieldType type, QObject* owner)
{
    switch (type) {
    case ftSmallint: case ftWord: case ftBoolean: return new TSmallintField(owner);
    case ftInteger: case ftAutoInc: return new TIntegerField(owner);
    case ftLargeint: return new TLargeintField(owner);
    case ftFloat: case ftCurrency: case ftBCD: return new TFloatField(owner);
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: return new TDateTimeField(owner);
    case ftMemo: case ftFmtMemo: case ftWideMemo: return new TMemoField(owner);
    case ftGraphic: return new TGraphicField(owner);
    case ftBlob: case ftBytes: case ftVarBytes: return new TBlobField(owner);
    case ftWideString: return new TWideStringField(owner);
    default: {
        auto* f = new TStringField(owner);
        if (type == ftFixedChar) f->setFixedChar(true);
        return f;
    }
    }
}

// --- the field list ----------------------------------------------------------------------------

TField* TFields::FindField(const QString& name) const
{
    for (TField* f : m_list)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

TField* TFields::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name)) return f;
    throw rtl::EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

}  // namespace db
