#include "grant_store.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

namespace webhid {

using nlohmann::json;

GrantStore::GrantStore(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  std::string text;
  if (std::filesystem::is_regular_file(file_, ec)) {
    std::ifstream in(file_, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("devices") || !doc["devices"].is_array()) {
    loadError_ = file_.string() + " is damaged; starting with no allowed devices";
    return;
  }
  for (const auto& d : doc["devices"]) {
    if (!d.is_object() || !d.contains("vendorId") || !d["vendorId"].is_number_unsigned() ||
        !d.contains("productId") || !d["productId"].is_number_unsigned() ||
        d["vendorId"].get<std::uint64_t>() > 0xFFFF || d["productId"].get<std::uint64_t>() > 0xFFFF) {
      continue;  // skip an entry we cannot read rather than lose the others
    }
    GrantKey key;
    key.vendorId = d["vendorId"].get<std::uint16_t>();
    key.productId = d["productId"].get<std::uint16_t>();
    if (d.contains("productName") && d["productName"].is_string()) key.productName = d["productName"];
    if (d.contains("serialNumber") && d["serialNumber"].is_string()) key.serialNumber = d["serialNumber"];
    if (std::find(grants_.begin(), grants_.end(), key) == grants_.end()) grants_.push_back(key);
  }
}

bool GrantStore::isGranted(const GrantKey& key) const {
  std::lock_guard lock(mutex_);
  return std::find(grants_.begin(), grants_.end(), key) != grants_.end();
}

bool GrantStore::grant(const GrantKey& key) {
  std::lock_guard lock(mutex_);
  if (std::find(grants_.begin(), grants_.end(), key) != grants_.end()) return true;
  grants_.push_back(key);
  return save();
}

bool GrantStore::revoke(const GrantKey& key) {
  std::lock_guard lock(mutex_);
  auto it = std::remove(grants_.begin(), grants_.end(), key);
  if (it == grants_.end()) return true;
  grants_.erase(it, grants_.end());
  return save();
}

std::vector<GrantKey> GrantStore::grants() const {
  std::lock_guard lock(mutex_);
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
  json devices = json::array();
  for (const auto& g : grants_) {
    json d = {{"vendorId", g.vendorId}, {"productId", g.productId}, {"productName", g.productName}};
    if (!g.serialNumber.empty()) d["serialNumber"] = g.serialNumber;
    devices.push_back(std::move(d));
  }
  const json doc = {{"version", 1}, {"devices", std::move(devices)}};

  // Write a sibling file and rename it over the old one, so a crash never leaves half a file.
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  const auto temp = std::filesystem::path(file_.string() + ".tmp");
  {
    std::ofstream out(temp, std::ios::trunc);
    out << doc.dump(2) << '\n';
    out.flush();
    if (!out) {
      saveError_ = "cannot write " + temp.string();
      return false;
    }
  }
  std::filesystem::rename(temp, file_, ec);
  if (ec) {
    saveError_ = "cannot replace " + file_.string() + ": " + ec.message();
    return false;
  }
  saveError_.clear();
  return true;
}

}  // namespace webhid
