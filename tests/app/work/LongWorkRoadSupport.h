#pragma once

#include "app/dialogs/CBusyBar.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/CDataAccess.h"
#include "platform/sys/files/FileWriteSeam.h"

#include <QApplication>
#include <QEvent>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

// Whether a statement is one a slow seam slows: all when `only` is empty, else those that hold it (any case).
inline bool Slowed(const std::string& only, const std::string& sql) {
    if (only.empty()) {
        return true;
    }
    std::string lower = sql;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower.find(only) != std::string::npos;
}

inline bool AnySlowed(const std::string& only, const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) {
        if (Slowed(only, sql)) {
            return true;
        }
    }
    return false;
}

// The program's database as a slow disk or a distant service serves it: every request takes its time
// before it is answered. With `only` (lower case) set, only the statements that hold that text take their time,
// and a batch when one of its statements does: the step of a road that grows with the data, not the small
// queries around it.
class SlowDataAccess : public CDataAccess {
public:
    SlowDataAccess(CDataAccess& inner, std::chrono::milliseconds delay, std::string only = {})
        : m_inner(inner), m_delay(delay), m_only(std::move(only)) {}

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        const bool slowed = Slowed(m_only, sql);
        return Answer(m_inner.OpenRecordset(std::move(sql), std::move(rs)), slowed);
    }
    [[nodiscard]] bool DoOpenRecordsetForward(std::string sql, ado::RecordsetPtr rs) override {
        const bool slowed = Slowed(m_only, sql);
        return Answer(m_inner.OpenRecordsetForward(std::move(sql), std::move(rs)), slowed);
    }
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>& statements) override {
        return Answer(m_inner.ExecuteBatch(statements), AnySlowed(m_only, statements));
    }
    [[nodiscard]] bool DoWriteBlob(std::string request, const std::vector<std::uint8_t>* bytes) override {
        return Answer(m_inner.WriteBlob(std::move(request), bytes), m_only.empty());
    }
    [[nodiscard]] bool DoExecute(std::string sql) override {
        const bool slowed = Slowed(m_only, sql);
        return Answer(m_inner.Execute(std::move(sql)), slowed);
    }
    [[nodiscard]] bool DoWriteRecord(const RecordRows& rows, ui::WorkMonitor* monitor) override {
        std::this_thread::sleep_for(recordDelay);
        return Answer(m_inner.WriteRecord(rows, monitor), false);
    }

public:
    bool IsRemote() const override { return m_inner.IsRemote(); }
    void LendTo(std::thread::id thread) override { m_inner.LendTo(thread); }
    // A worker of the data service asks over a connection of its own, as the program's would.
    std::shared_ptr<CDataAccess> ConnectionForWorker() override { return m_inner.ConnectionForWorker(); }
    std::string QueryValue(std::string sql) override {
        const bool slowed = Slowed(m_only, sql);
        std::string value = m_inner.QueryValue(std::move(sql));
        Answer(true, slowed);
        return value;
    }

    int requests = 0; // counted on whichever thread asks; read once the work is over
    // How long a record's write (its transaction and the commit that waits for the disk) takes on top.
    std::chrono::milliseconds recordDelay{0};
    // Called after each slowed request has taken its time, on the thread that asked.
    std::function<void()> answered;

private:
    bool Answer(bool result, bool slowed) {
        ++requests;
        m_iDbType = m_inner.m_iDbType;
        m_strError = m_inner.m_strError;
        if (slowed) {
            std::this_thread::sleep_for(m_delay);
            if (answered) {
                answered();
            }
        }
        return result;
    }

    CDataAccess& m_inner;
    std::chrono::milliseconds m_delay;
    std::string m_only;
};

// The same, as a connection of the program's own kind (the stores that write through it directly).
class SlowAdoDatabase : public CAdoDatabase {
public:
    explicit SlowAdoDatabase(std::chrono::milliseconds delay, std::string only = {})
        : m_delay(delay), m_only(std::move(only)) {}

    // Statements of the test itself, neither slowed nor counted.
    [[nodiscard]] bool ExecuteBatchAtOnce(const std::vector<std::string>& statements) {
        return CAdoDatabase::DoExecuteBatch(statements);
    }

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        Wait(Slowed(m_only, sql));
        return CAdoDatabase::DoOpenRecordset(std::move(sql), std::move(rs));
    }
    [[nodiscard]] bool DoOpenRecordsetForward(std::string sql, ado::RecordsetPtr rs) override {
        Wait(Slowed(m_only, sql));
        return CAdoDatabase::DoOpenRecordsetForward(std::move(sql), std::move(rs));
    }
    [[nodiscard]] bool DoExecute(std::string sql) override {
        Wait(Slowed(m_only, sql));
        return CAdoDatabase::DoExecute(std::move(sql));
    }
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>& statements) override {
        Wait(AnySlowed(m_only, statements));
        return CAdoDatabase::DoExecuteBatch(statements);
    }

public:
    std::string QueryValue(std::string sql) override {
        Wait(Slowed(m_only, sql));
        return CAdoDatabase::QueryValue(std::move(sql));
    }

    int requests = 0; // counted on whichever thread asks; read once the work is over
    // How long a record's write (its transaction and the commit that waits for the disk) takes on top.
    std::chrono::milliseconds recordDelay{0};

protected:
    [[nodiscard]] bool DoWriteRecord(const RecordRows& rows, ui::WorkMonitor* monitor) override {
        ++requests;
        std::this_thread::sleep_for(recordDelay);
        return CAdoDatabase::DoWriteRecord(rows, monitor);
    }
    [[nodiscard]] bool ExecuteBatchReporting(const std::vector<std::string>& statements,
                                             ui::WorkMonitor* monitor) override {
        Wait(AnySlowed(m_only, statements));
        return CAdoDatabase::ExecuteBatchReporting(statements, monitor);
    }

private:
    void Wait(bool slowed) {
        ++requests;
        if (slowed) {
            std::this_thread::sleep_for(m_delay);
        }
    }

    std::chrono::milliseconds m_delay;
    std::string m_only;
};

// A busy disk under the whole-file writes (sys::FileWriteSeam) of the paths that begin with one of the prefixes
// (a folder, a file): each takes its time on the thread that writes it, and is counted.
class SlowDisk {
public:
    SlowDisk(std::vector<std::string> prefixes, std::chrono::milliseconds delay)
        : m_seam([this, prefixes = std::move(prefixes), delay](const std::string& path) {
              for (const std::string& prefix : prefixes) {
                  if (path.rfind(prefix, 0) == 0) {
                      ++writes;
                      std::this_thread::sleep_for(delay);
                      return;
                  }
              }
          }) {}

    std::atomic<int> writes{0};

private:
    sys::FileWriteSeam m_seam;
};

} // namespace longworktest
