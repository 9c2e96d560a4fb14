#pragma once
// A data set over rows held in memory: the layer's own rules, without a server.
#include <functional>

#include "db/DB.h"

class MemoryDataSet : public db::TDataSet {
public:
    explicit MemoryDataSet(QList<db::TFieldDef> defs, QVector<QVariantList> rows = {}, QObject* owner = nullptr)
        : db::TDataSet(owner), store(std::move(rows))
    {
        m_fieldDefs = std::move(defs);
    }
    ~MemoryDataSet() override { Close(); }

    QVector<QVariantList> store;  // what was "written"
    int batch = 100;
    int fetched = 0;              // rows handed out by the source
    int posts = 0;
    std::function<void()> failPost;  // throws to refuse a post

protected:
    void InternalOpen() override { m_pos = 0; }
    void InternalClose() override {}
    bool InternalFetch(QVector<Row>& rows, int count) override
    {
        for (int i = 0; i < count; ++i) {
            if (m_pos >= store.size()) return false;
            Row r(store[m_pos].begin(), store[m_pos].end());
            r.append(m_pos);  // the row's id in the store
            rows.append(r);
            ++m_pos;
            ++fetched;
        }
        return m_pos < store.size();
    }
    int FetchBatch() const override { return batch; }
    int rowWidth() const override { return int(m_fieldDefs.size()) + 1; }
    void InternalPost(Row& row, const Row& old, bool inserting) override
    {
        if (failPost) failPost();
        ++posts;
        const QVariantList values(row.begin(), row.begin() + m_fieldDefs.size());
        if (inserting) {
            row[m_fieldDefs.size()] = int(store.size());
            store.append(values);
        } else {
            store[old.value(m_fieldDefs.size()).toInt()] = values;
        }
    }

private:
    int m_pos = 0;
};
