#pragma once

// Product codes of the X9 releases under the uninstall key. Plain text, so
// that the sample-server program can register the served edition too.
namespace quillan::edition {

inline constexpr const char* kCode1 = "{BFCCB7A9-6599-48E9-B3D1-F31866573CB7}";
inline constexpr const char* kCode2 = "{7EDB6B7C-CBA7-438F-A2CA-7F343185F119}";
inline constexpr const char* kCode3 = "{CEC7337F-69CD-48BE-B9CE-D2FAEA9E7671}";
inline constexpr const char* kCode4 = "{7DD1556C-B698-495F-AD42-46BCCC87206D}";
inline constexpr const char* kCode5 = "{73064C6F-A7C8-4B5A-8512-84CB67FAAFDF}";
inline constexpr const char* kCode6 = "{1CF79DBD-4ED6-437D-8B17-50A9AA51D1E1}";
inline constexpr const char* kCode7 = "{224A51BD-F4DC-496A-BE68-120BEE2E1607}";
inline constexpr const char* kCode8 = "{08C474CE-D6CD-4D1D-B21D-B12500988200}";
inline constexpr const char* kCode9 = "{B6587FCF-722D-44CD-A1C2-9FBBC31B5896}";
inline constexpr const char* kCode10 = "{CFBE95D8-EB49-4534-BF4F-D1E459B83DB0}";
inline constexpr const char* kCode11 = "{9BD745B4-2CD2-4872-982E-8CE1B81A7E59}";
inline constexpr const char* kCode12 = "{5246A014-70A3-4E67-8D57-237B5B7EB8EB}";

// The edition the tool serves, and its product code.
inline constexpr const char* kServedEdition = "X9.90";
inline constexpr const char* kServedProductCode = kCode12;

// The uninstall list of installed products under HKEY_LOCAL_MACHINE.
inline constexpr const char* kUninstallKey = "SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\";

}  // namespace quillan::edition
