#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/connection.h"

namespace quillan {

// The state both halves of the program share for its whole life.
struct RunContext {
    std::unique_ptr<db::Connection> ServerConnection;
    std::string AccId;
    std::string AccYear;
    std::string DataDbName;
    std::string AppTitle;
    std::string ResultText;
    std::int32_t IdentFatherId = 0;
    std::int32_t RealMaxFatherId = 0;
    std::int32_t IdentChildId = 0;
    std::int32_t RealMaxChildId = 0;
    std::string EditionLabel;
    bool BackupConfirmed = false;
};

// The one instance.
RunContext& Run();

// The server connection, created closed at its first use.
db::Connection& UseServerConnection();

// Closes blocks of the report text.
inline const std::string ReportSeparator(59, '-');
inline constexpr std::string_view CrLf = "\r\n";

}  // namespace quillan
