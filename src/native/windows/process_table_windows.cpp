/*
 * Takes a snapshot of the running processes through the Toolhelp functions of kernel32 and turns
 * each row into a ProcessEntry with a UTF-8 name. The result is all or nothing: a missing function
 * table, a failed snapshot, a failed first row or an exception gives nullopt, not a partial list.
 */
#include "native/native_binding.h"
#include "native/process_table.h"
#include "native/text_encoding.h"
#include "native/windows/kernel32_tables.h"
#include "native/windows/win_handle.h"

namespace quorvalis::native {

using windows_detail::ToolhelpKernel32;

std::optional<std::vector<ProcessEntry>> walkProcessTable()
{
    const ToolhelpKernel32 *k = ToolhelpKernel32::instance();
    if (!k) {
        return std::nullopt;
    }
    const windows_detail::OwnedHandle snapshot(k->createToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0), k->closeHandle);
    if (!snapshot.valid()) {
        return std::nullopt;
    }
    try {
        NativeBuffer block = makeNativeBuffer(sizeof(PROCESSENTRY32W));
        auto *entry = static_cast<PROCESSENTRY32W *>(block.get());
        // Process32FirstW refuses a structure whose dwSize is not set, so this comes before the
        // call.
        entry->dwSize = sizeof(PROCESSENTRY32W);
        if (!k->process32FirstW(snapshot.get(), entry)) {
            return std::nullopt;
        }
        std::vector<ProcessEntry> entries;
        // The first row is already in the block here, so the body runs before the next fetch. Each
        // fetch overwrites the same block, hence the copy into e.
        do {
            ProcessEntry e;
            e.pid = entry->th32ProcessID;
            e.threads = entry->cntThreads;
            e.parentPid = entry->th32ParentProcessID;
            e.name = utf16ToUtf8(
                fromNativeUtf16(reinterpret_cast<const char16_t *>(entry->szExeFile), std::size(entry->szExeFile)));
            entries.push_back(std::move(e));
        } while (k->process32NextW(snapshot.get(), entry));
        return entries;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace quorvalis::native
