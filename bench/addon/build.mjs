// Where the add-on benchmarks find the Linux build's add-on and test helpers
// (KX_ADDON and KX_HELPERS, unless already set), given the build directory.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export function useLinuxBuild(buildDir) {
  const build = path.resolve(buildDir ?? path.join(root, 'build'));
  process.env.KX_ADDON ??= path.join(build, 'KX-node-tools/KX_node_tools_win.node');
  process.env.KX_HELPERS ??= path.join(build, 'tests/addon/helpers');
  for (const file of [process.env.KX_ADDON, process.env.KX_HELPERS]) {
    if (!fs.existsSync(file)) {
      console.error(`missing ${file}: build the project first`);
      process.exit(1);
    }
  }
  return build;
}
