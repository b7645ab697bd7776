#pragma once

#include <sys/types.h>

#include <string>

// A new file written beside its target ("<target>$XXXXXX") until it takes the target's place. While it
// is partial it is private (mode 0600) and recorded in the user's folder of pending outputs on disk, in a
// record that its writer holds (locked) for as long as it writes. Once the file is in place its record names
// no file and stays held for the process's next write; the program's normal end removes it. A writer that is killed
// leaves the file and an unheld record: RemoveStalePendingOutputs, run at the start of every program that writes files
// whole, removes both. Every file written whole goes through this one record, so that no road leaves a
// partial copy of the user's data behind for good.
namespace sys {

// The user's folder of records: "Pending" in the program's cache folder (UserCacheFolder), ending in "/".
std::string PendingOutputFolder();

class PendingOutput {
public:
    PendingOutput() = default;
    ~PendingOutput(); // forgets the record; the file stays where it is (see Remove)
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Records, then makes, a new empty file of mode 0600 beside the target; its descriptor (close on exec)
    // or -1 with errno set. Where no record can be kept (no cache folder can be made) the file is made all
    // the same: a save does not fail for want of the record.
    // Unrecorded, the file is made all the same: for a working file inside a folder held by the running
    // program, which goes with the folder after a kill.
    int Create(const std::string& targetPath, bool recorded = true);
    // The new file; empty before Create.
    const std::string& Path() const { return m_strPath; }
    // Whether the file is recorded.
    bool IsRecorded() const { return m_recordFd >= 0; }
    // The file has taken its target's place: the record goes.
    void Done();
    // Deletes the file and the record.
    void Remove();

private:
    [[nodiscard]] bool Record(const std::string& folder);
    [[nodiscard]] bool Note(const std::string& line, bool replace);

    std::string m_strPath;
    std::string m_strFolder;
    std::string m_strRecord;
    int m_recordFd = -1;
    off_t m_noted = 0; // where the next note goes
};

// Removes the files of writers that have ended without putting them in place or removing them, with
// their records; records still held by a running writer stay. Only files of this user that are the
// recorded file itself (the same file on the disk, or still empty when the writer was killed before it
// could say which) are removed. A record whose file's folder cannot be reached (a stick that is not
// plugged in, a share that is not mounted) stays for a later start, and goes after 30 days unseen. The
// number of files removed.
int RemoveStalePendingOutputs();

} // namespace sys
