// The launcher's overlay without a window, for the tests and benchmarks of
// the login parse and the loader launch: they need nothing of it but its
// address table and its credentials, which this opens to them.
#pragma once

#include "launcher/CLoginForeDialog.h"

namespace quarrow::test {

class LoginOverlay : public CLoginForeDialog {
public:
    LoginOverlay() : CLoginForeDialog(nullptr) { InitAddressTable(); }

    // As a parse would leave them.
    void SetCredentials(const CString& userId, const CString& key)
    {
        m_strUserId = userId;
        m_strKey = key;
    }

    using CLoginForeDialog::m_strForumUrl;
    using CLoginForeDialog::m_strGuideUrl;
    using CLoginForeDialog::m_strHomeUrl;
    using CLoginForeDialog::m_strLoginMatch;
    using CLoginForeDialog::m_strPlatformId;
    using CLoginForeDialog::m_strServiceUrl;
    using CLoginForeDialog::m_strStartUrl;
};

} // namespace quarrow::test
