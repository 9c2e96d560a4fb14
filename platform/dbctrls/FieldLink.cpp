#include "dbctrls/DBCtrls.h"

namespace dbctrls {

// Even when the old and the new source are both open, the field is looked up again: the link
// would otherwise keep the old data set's field.
void TFieldControl::setDataSource(db::TDataSource* source)
{
    if (m_link.DataSource() == source)
        return;
    m_link.setDataSource(nullptr);
    m_link.setDataSource(source);
}

bool TFieldControl::rebindIfStale()
{
    db::TField* field = m_link.Field();
    if (!field || field->DataSet() == m_link.DataSet())
        return false;
    db::TDataSource* source = m_link.DataSource();
    m_link.setDataSource(nullptr);
    m_link.setDataSource(source);
    return true;
}

}  // namespace dbctrls
