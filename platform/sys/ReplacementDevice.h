#pragma once

#include "platform/sys/files/ReplacementFile.h"

#include <QIODevice>

#include <string>

namespace sys {

// A file written whole (ReplacementFile) as a device for the writers that take one, a print's PDF among them: the
// bytes go beside the target, the first write that fails is kept with its cause, and Commit puts the file in the
// target's place only when every write went through. Without Commit, or after a failed write, the target stays as
// it was and nothing is left beside it.
class ReplacementDevice : public QIODevice {
public:
    explicit ReplacementDevice(std::string targetPath);
    ~ReplacementDevice() override;

    // Opens the new file for writing; false with the cause.
    [[nodiscard]] bool Begin();
    // Puts the file in its target's place; false with the cause (a write that failed before, or the commit's).
    [[nodiscard]] bool Commit();
    void Discard();
    // Why the file could not be written ("磁盘空间不足", the system's words else); empty while all went well.
    const std::string& Cause() const { return m_cause; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void Fail(int error);

    ReplacementFile m_file;
    std::string m_target;
    std::string m_cause;
};

} // namespace sys
