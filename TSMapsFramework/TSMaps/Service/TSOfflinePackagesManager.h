#pragma once

// The kit's offline map packages. Made at kit start-up.
class TSOfflinePackagesManager {};
