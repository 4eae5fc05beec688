// Outputs that appear whole or not at all. Each file of a set is written beside its final place
// under a temporary name and renamed over the final name only when every file of the set has been
// written and closed without error, so a full disk, a failed write or an interrupt leaves the
// previous outputs as they were and no half-written file behind. A temporary is created anew and
// exclusively, under a name of its own that nobody can plant beforehand, so a link left in a
// shared folder is never written through; the temporaries of a run that was killed are swept.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace railcab::output {

/// A group of files committed together: all of the new ones, or (after any failure) all of the
/// old ones.
class OutputSet {
public:
    OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    /// Removes the temporary files of a set that was not committed.
    ~OutputSet();

    /// Opens a temporary file beside `path` and returns its stream, or nullptr with `error` saying
    /// why ("cannot write out/x/trace.csv: Permission denied"). `path` must not be a file of this
    /// set already.
    std::ostream* add(const std::filesystem::path& path, std::string& error);

    /// Flushes and closes every file, checks each, and only if all are whole renames each over its
    /// final name. On failure returns false with `error` naming the file, and removes every
    /// temporary file, so the old outputs stay. Interrupts are held off while the files are renamed,
    /// so an interrupted run leaves either every old file or every new one.
    bool commit(std::string& error);

    /// Gives up: removes the temporary files, leaves the old outputs.
    void discard();

private:
    struct File;
    std::vector<std::unique_ptr<File>> files_;
    bool done_ = false;
};

/// Writes `text` to a file through a one-file set: whole or not at all.
bool writeWhole(const std::filesystem::path& path, const std::string& text, std::string& error);

/// Flushes a stream the program does not own (standard output) and says whether everything
/// written to it arrived: a full disk or a closed pipe behind it is an error, not a silent 0.
bool flushed(std::ostream& stream, const std::string& name, std::string& error);

/// True when `name` is the name of a temporary file of an output set (".railcab-PID-XXXXXXXXXX"
/// and ".partial" or ".old"), the only names the sweep removes; `pid` is the run that made it.
bool isTemporaryName(const std::string& name, unsigned long& pid);

}  // namespace railcab::output
