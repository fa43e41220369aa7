/*
 * Holds the granted devices in memory and mirrors them to one JSON file: the constructor loads it
 * once, and each grant or revoke that changes the list rewrites the whole file. Every public
 * method takes mutex_, and save runs under the lock its caller already holds. A file that fails to
 * load is moved aside. If it cannot be moved, keepFile_ stops all saves for the run, so the
 * unreadable file is never replaced. Duplicate keys are collapsed both on load and on grant.
 */
#include "grant_store.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "shell/json_file.h"

namespace webhid {

using nlohmann::json;

namespace {

// A grant file holds a few devices; anything near this size is not one of ours.
constexpr shell::JsonFileLimits kGrantFileLimits{256 * 1024, 16};

// Accepts only an unsigned JSON integer up to 0xFFFF, so -1, 70000 and 5.0 all fail.
bool isDeviceId(const json& entry, const char* field) {
  auto it = entry.find(field);
  return it != entry.end() && it->is_number_unsigned() && it->get<std::uint64_t>() <= 0xFFFF;
}

}  // namespace

GrantStore::GrantStore(std::filesystem::path file) : file_(std::move(file)) {
  auto read = shell::readJsonFile(file_, kGrantFileLimits);
  using Status = shell::JsonFile::Status;
  // No file at all is the normal first run: no grants and no load error.
  if (read.status == Status::Missing) return;
  std::string fault = read.fault;
  // read.fault already holds the reason for unreadable, oversized or too deeply nested files; this
  // adds the two shape faults of a file that did parse.
  if (read.status == Status::Read &&
      (!read.doc.is_object() || !read.doc.contains("devices") || !read.doc["devices"].is_array())) {
    fault = read.doc.is_object() ? "has no \"devices\" list" : "is not a JSON object";
  }
  if (!fault.empty()) {
    loadError_ = file_.string() + " " + fault + "; starting with no allowed devices";
    std::error_code ec;
    // A path that is not a regular file keeps the error but is left in place, and keepFile_ stays
    // false.
    if (!std::filesystem::is_regular_file(file_, ec)) return;  // not a file of ours to move
    // Kept for the user, never overwritten by the next grant.
    auto aside = shell::setFileAside(file_);
    // An empty path from setFileAside means the move failed.
    if (aside.empty()) {
      keepFile_ = true;
      loadError_ += "; it could not be set aside, so it is left as it is and no grant is saved this run";
    } else {
      loadError_ += "; the file was set aside as " + aside.string();
    }
    return;
  }
  const auto& devices = read.doc["devices"];
  // Entries are numbered from 1 in the message, so the third array element is reported as "entry
  // 3".
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const auto& d = devices[i];
    if (!d.is_object() || !isDeviceId(d, "vendorId") || !isDeviceId(d, "productId")) {
      // Skip an entry we cannot read rather than lose the others, and say which one.
      std::string why = !d.is_object()              ? "is not an object"
                        : !isDeviceId(d, "vendorId") ? "has no vendorId from 0 to 65535"
                                                     : "has no productId from 0 to 65535";
      loadError_ += std::string(loadError_.empty() ? file_.string() + ": " : "; ") + "entry " +
                    std::to_string(i + 1) + " of \"devices\" " + why + " and was skipped";
      continue;
    }
    GrantKey key;
    key.vendorId = d["vendorId"].get<std::uint16_t>();
    key.productId = d["productId"].get<std::uint16_t>();
    // A productName or serialNumber that is missing or not a string stays empty, and an empty
    // serial means the device has none.
    if (d.contains("productName") && d["productName"].is_string()) key.productName = d["productName"];
    if (d.contains("serialNumber") && d["serialNumber"].is_string()) key.serialNumber = d["serialNumber"];
    // Key equality compares all four fields, so two entries differing only in product name are
    // both kept.
    if (std::find(grants_.begin(), grants_.end(), key) == grants_.end()) grants_.push_back(key);
  }
}

bool GrantStore::isGranted(const GrantKey& key) const {
  std::lock_guard lock(mutex_);
  return std::find(grants_.begin(), grants_.end(), key) != grants_.end();
}

bool GrantStore::grant(const GrantKey& key) {
  std::lock_guard lock(mutex_);
  // Granting a key already held writes nothing and reports success.
  if (std::find(grants_.begin(), grants_.end(), key) != grants_.end()) return true;
  grants_.push_back(key);
  return save();
}

bool GrantStore::revoke(const GrantKey& key) {
  std::lock_guard lock(mutex_);
  // std::remove moves every equal entry to the tail; when none matched, the list is unchanged and
  // no save happens.
  auto it = std::remove(grants_.begin(), grants_.end(), key);
  if (it == grants_.end()) return true;
  grants_.erase(it, grants_.end());
  return save();
}

std::vector<GrantKey> GrantStore::grants() const {
  std::lock_guard lock(mutex_);
  // Returns a copy so the caller works on it without holding the lock.
  return grants_;
}

std::string GrantStore::loadError() const {
  std::lock_guard lock(mutex_);
  return loadError_;
}

std::string GrantStore::saveError() const {
  std::lock_guard lock(mutex_);
  return saveError_;
}

bool GrantStore::save() {
  if (keepFile_) {
    saveError_ = "not saving " + file_.string() + ": it holds a file that could not be read or set aside";
    return false;
  }
  json devices = json::array();
  for (const auto& g : grants_) {
    // productName is always written, but serialNumber is written only when non-empty. Loading
    // turns a missing serial back into an empty string, so a saved key compares equal after
    // reload.
    json d = {{"vendorId", g.vendorId}, {"productId", g.productId}, {"productName", g.productName}};
    if (!g.serialNumber.empty()) d["serialNumber"] = g.serialNumber;
    devices.push_back(std::move(d));
  }
  const json doc = {{"version", 1}, {"devices", std::move(devices)}};

  // Write a sibling file and rename it over the old one, so a crash never leaves half a file.
  std::error_code ec;
  // A failure to create the directory is not reported here; it surfaces as the write failure
  // below.
  std::filesystem::create_directories(file_.parent_path(), ec);
  const auto temp = std::filesystem::path(file_.string() + ".tmp");
  {
    // trunc discards a stale .tmp left by an earlier failed save.
    std::ofstream out(temp, std::ios::trunc);
    out << doc.dump(2) << '\n';
    out.flush();
    // The flush comes before the check so that an error in buffered output is caught too.
    if (!out) {
      saveError_ = "cannot write " + temp.string();
      return false;
    }
  }
  // When the rename fails, the previous file stays as it was and the .tmp file is left beside it.
  std::filesystem::rename(temp, file_, ec);
  if (ec) {
    saveError_ = "cannot replace " + file_.string() + ": " + ec.message();
    return false;
  }
  // A successful save clears the error left by an earlier failed one.
  saveError_.clear();
  return true;
}

}  // namespace webhid
