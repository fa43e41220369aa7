#pragma once
// The devices the user allowed this application to use, kept in <data dir>/hid-grants.json.
// A grant names the device by vendor id, product id, product name and serial number (when it has
// one), not by its node path, so a replugged mouse is still allowed.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace webhid {

struct GrantKey {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string productName;
  std::string serialNumber;  // empty when the device has none
  bool operator==(const GrantKey&) const = default;
};

class GrantStore {
 public:
  // Loads the file if present. A file that cannot be read, is too large or too deeply nested, or
  // is no grant file counts as no grants: loadError() says what is wrong, and the file is set
  // aside beside it (kept for the user, never overwritten). Entries that are no device are
  // skipped, each named in loadError().
  explicit GrantStore(std::filesystem::path file);

  bool isGranted(const GrantKey& key) const;
  // Both return false when the change could not be written (saveError() says why); the change
  // still holds for this run.
  bool grant(const GrantKey& key);
  bool revoke(const GrantKey& key);

  std::vector<GrantKey> grants() const;
  const std::filesystem::path& file() const { return file_; }
  std::string loadError() const;
  std::string saveError() const;

 private:
  bool save();  // with mutex_ held

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::vector<GrantKey> grants_;
  std::string loadError_, saveError_;
  bool keepFile_ = false;  // a file we could neither read nor move is left alone
};

}  // namespace webhid
