#pragma once

#include "archive/BSAFolder.h"
#include "archive/MemoryStream.h"
#include "archive/VarUnit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TProgressIndicator;

// One file-table entry.
struct TFileData {
    std::u16string Name;          // internal path, final U+0000 included
    std::int64_t PointToName = 0; // absolute offset of the stored name
    std::int32_t DataSize = 0;    // size of the data in bytes
    std::int64_t PointToData = 0; // absolute offset of the data
};

using TFileDataArray = std::vector<TFileData>;

// One open first-generation BSA archive. The constructor reads the tables and builds the folder structure;
// the archive file stays open, locked against every other opener, until destruction. Every failure is an
// EFileError whose text the user sees.
class TBSA {
public:
    // archivePath is a file-system path (UTF-8). progress may be null.
    TBSA(const std::string& archivePath, TProgressIndicator* progress);
    ~TBSA();
    TBSA(const TBSA&) = delete;
    TBSA& operator=(const TBSA&) = delete;

    std::int32_t FilesCount = 0;
    TMemoryStream PreviewBuffer;
    std::vector<std::unique_ptr<TBSAParentStructure>> Parents;

    // The file table: FilesCount + 1 entries when FilesCount > 0 (entry 0 a placeholder), else empty.
    const TFileDataArray& Files() const { return A; }

    // Folder structure.
    void AddFolder(const std::u16string& fullPath, std::int32_t bsaIndex);
    static std::u16string GetParentFolder(const std::u16string& fullPath);
    std::int32_t GetParentIndex(const std::u16string& parentName) const;

    // Extraction. Internal paths keep their final U+0000; disk paths are UTF-8.
    std::int32_t GetBSAIndex(const std::u16string& internalPathName) const;
    bool ExtractFile(const std::u16string& internalPathName, const std::string& explorerPathName);
    bool ExtractFile(std::int32_t index, const std::string& explorerPathName);
    // explorerPath ends with '/'. Entries are kept inside it: "..", ".", leading separators and drive
    // prefixes are dropped; a name with nothing left is skipped.
    void ExtractAll(const std::string& explorerPath);
    bool ExtractFileToStream(TMemoryStream& stream, const std::u16string& internalPathName);
    bool ExtractFileToStream(TMemoryStream& stream, std::int32_t bsaIndex);
    bool SetPreviewBuffer(const std::u16string& fileName);

    // The relative disk path (UTF-8, '/' separators) an internal path is extracted to: it ends at the first
    // U+0000, '\\' becomes '/', and empty, "." and ".." steps, leading separators and a drive prefix such as
    // "C:" are dropped. Empty when nothing is left.
    static std::string SafeRelativePath(std::u16string_view internalPath);

private:
    class FileHandle;

    void ReadBSAData();
    void ReadOffsetHeader();
    void ReadFiles();
    void SetProgressMax(std::int64_t value);
    void SetProgressPosition(std::int64_t value);
    // Checks entry index's data range against the archive; raises before anything is touched.
    const TFileData& CheckedEntry(std::int32_t index) const;

    TFileDataArray A;
    std::unique_ptr<FileHandle> F;
    TBSAConst BSAConst;
    TOffsetHeaderData FOffsetHeader;
    TProgressIndicator* FProgress = nullptr;

    // First position per top-level name.
    std::unordered_map<std::u16string, std::int32_t, TU16Hash, std::equal_to<>> parentIndex_;
    // Lowest archive index per internal path: open addressing over archive indices (0 = free slot), the
    // names themselves stay in A.
    struct TNameSlot {
        std::int32_t index = 0;
        std::uint32_t tag = 0; // upper hash bits, so that most unequal names are never compared
    };
    std::vector<TNameSlot> bsaIndex_;
    TBSAFolder* lastFolder_ = nullptr; // the folder the previous AddFolder filed into
    void BuildNameIndex();
};
