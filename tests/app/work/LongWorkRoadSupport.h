#pragma once

#include "app/dialogs/CBusyBar.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/CDataAccess.h"

#include <QApplication>
#include <QEvent>

#include <chrono>
#include <thread>

namespace longworktest {

// Counts the paints of the busy bar of every wait window that shows while it lives, and the band's
// position at the first and the last: a window that keeps animating through the work it accompanies
// paints again and again, with the band moved.
class BusyBarWatch : public QObject {
public:
    BusyBarWatch() { qApp->installEventFilter(this); }
    ~BusyBarWatch() override { qApp->removeEventFilter(this); }
    BusyBarWatch(const BusyBarWatch&) = delete;
    BusyBarWatch& operator=(const BusyBarWatch&) = delete;

    int paints = 0;
    int firstBand = 0;
    int lastBand = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (auto* bar = dynamic_cast<CBusyBar*>(watched)) {
                lastBand = bar->BandPosition();
                if (paints++ == 0) {
                    firstBand = lastBand;
                }
            }
        }
        return false;
    }
};

// The program's database as a slow disk or a distant service serves it: every request takes its time
// before it is answered.
class SlowDataAccess : public CDataAccess {
public:
    SlowDataAccess(CDataAccess& inner, std::chrono::milliseconds delay) : m_inner(inner), m_delay(delay) {}

    bool OpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        return Answer(m_inner.OpenRecordset(std::move(sql), std::move(rs)));
    }
    bool ExecuteBatch(const std::vector<std::string>& statements) override {
        return Answer(m_inner.ExecuteBatch(statements));
    }
    bool WriteBlob(std::string request, const std::vector<std::uint8_t>* bytes) override {
        return Answer(m_inner.WriteBlob(std::move(request), bytes));
    }
    bool Execute(std::string sql) override { return Answer(m_inner.Execute(std::move(sql))); }
    bool IsRemote() const override { return m_inner.IsRemote(); }
    std::string QueryValue(std::string sql) override {
        std::string value = m_inner.QueryValue(std::move(sql));
        Answer(true);
        return value;
    }

    int requests = 0;

private:
    bool Answer(bool result) {
        ++requests;
        m_iDbType = m_inner.m_iDbType;
        m_strError = m_inner.m_strError;
        std::this_thread::sleep_for(m_delay);
        return result;
    }

    CDataAccess& m_inner;
    std::chrono::milliseconds m_delay;
};

// The same, as a connection of the program's own kind (the stores that write through it directly).
class SlowAdoDatabase : public CAdoDatabase {
public:
    explicit SlowAdoDatabase(std::chrono::milliseconds delay) : m_delay(delay) {}

    bool OpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        Wait();
        return CAdoDatabase::OpenRecordset(std::move(sql), std::move(rs));
    }
    bool Execute(std::string sql) override {
        Wait();
        return CAdoDatabase::Execute(std::move(sql));
    }
    bool ExecuteBatch(const std::vector<std::string>& statements) override {
        Wait();
        return CAdoDatabase::ExecuteBatch(statements);
    }
    std::string QueryValue(std::string sql) override {
        Wait();
        return CAdoDatabase::QueryValue(std::move(sql));
    }

    int requests = 0;

private:
    void Wait() {
        ++requests;
        std::this_thread::sleep_for(m_delay);
    }

    std::chrono::milliseconds m_delay;
};

} // namespace longworktest
