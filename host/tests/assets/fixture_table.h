// The table packed from tests/assets/fixture at build time.
#pragma once

#include "asset_table.h"

namespace assets {
const AssetTable& fixtureAssetTable();
}
