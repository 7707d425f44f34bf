// A resource of the program's module as a stream, for the image decoders
// that read from one (Gdiplus::Image::FromStream, CImage::Load).
//
// The object owns a copy of the resource's bytes in global memory and the
// stream over it, and frees both when it goes. GDI+ reads an image's stream
// again whenever it needs the pixels, so for a Gdiplus::Image the object
// must outlive the image; CImage copies the pixels as it loads, so for a
// CImage the object may go as soon as Load returns.
#pragma once

#include "win32/Windows.h"

class CResourceStream {
public:
    CResourceStream() = default;
    ~CResourceStream();
    CResourceStream(const CResourceStream&) = delete;
    CResourceStream& operator=(const CResourceStream&) = delete;

    // Opens the resource `nID` of type `lpszType` from the resource module;
    // FALSE when there is no such resource or no memory for its copy.
    BOOL Open(UINT nID, LPCWSTR lpszType);
    // The stream over the copy; null until Open succeeds.
    IStream* GetStream() const { return m_pStream; }

private:
    void Close();

    HGLOBAL m_hMemory = nullptr;
    IStream* m_pStream = nullptr;
};
