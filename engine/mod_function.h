#pragma once

#include <string>

namespace quillan {

// The OLE DB connection string for a login on a server.
std::string BuildConnectionString(const std::string& server, const std::string& user,
                                  const std::string& password);

// Opens the server connection; on failure shows the error and returns false.
bool ConnectServer(const std::string& server, const std::string& user, const std::string& password);
// Keeps the account id: characters 2 to 4 of an account-list entry "[001]Name".
void SelectAccount(const std::string& entry);
// True when the entry's fifth character is "]": only then are characters 2 to 4 the whole
// account id, and not a part of a longer one that would name another account's rows.
bool HasThreeCharacterAccountId(const std::string& entry);
// Closes the connection when open and releases it.
void DisconnectServer();

// Compares one type's identity row with the largest ids of its tables. An error shows its
// box and answers no, like equal counters; `failed`, when given, tells the two apart.
bool CompareIdentity(const std::string& vouchType, const std::string& mainTable, const std::string& detailTable,
                     const std::string& mainIdColumn, const std::string& detailIdColumn, bool* failed = nullptr);
// Checks one catalogue key and appends a paragraph to the report when it differs, or a
// failure line when it could not be compared.
void CheckVouchType(std::string key);
// Repairs one catalogue key and appends its result line to the report.
void RepairVouchType(std::string key);

}  // namespace quillan
