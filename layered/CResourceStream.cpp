#include "layered/CResourceStream.h"

#include <cstring>

#include "afx/CWinApp.h"

CResourceStream::~CResourceStream() { Close(); }

BOOL CResourceStream::Open(UINT nID, LPCWSTR lpszType)
{
    Close();
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(nID)), lpszType);
    if (!found) return FALSE;
    HGLOBAL resource = LoadResource(module, found);
    const void* bytes = resource ? LockResource(resource) : nullptr;
    if (!bytes) return FALSE;
    const DWORD size = SizeofResource(module, found);

    // The decoders read through a stream, and a stream is made on movable
    // or fixed global memory of the caller's, not on the resource itself.
    m_hMemory = GlobalAlloc(GMEM_FIXED, size);
    void* copy = m_hMemory ? GlobalLock(m_hMemory) : nullptr;
    if (!copy) {
        Close();
        return FALSE;
    }
    if (size) std::memcpy(copy, bytes, size);
    GlobalUnlock(m_hMemory);
    if (FAILED(CreateStreamOnHGlobal(m_hMemory, FALSE, &m_pStream))) {
        m_pStream = nullptr;
        Close();
        return FALSE;
    }
    return TRUE;
}

void CResourceStream::Close()
{
    if (m_pStream) {
        m_pStream->Release();
        m_pStream = nullptr;
    }
    if (m_hMemory) {
        GlobalFree(m_hMemory);
        m_hMemory = nullptr;
    }
}
