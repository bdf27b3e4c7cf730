import { DEFAULT_LABEL_SPEC, SETTING_KEYS, getLabelSpec, getSetting, saveGlobalLabelSpec, setSetting, type LabelSpec } from '../../database';
import { toastError, toastSuccess } from '../../frame/toasts';
import { applyNetworkSettings } from '../../network/apply-network-settings';
import { DEFAULT_HOST_PORT } from '../../network/network-commands';
import { errorText } from '../../platform/invoke';

/** The values of the settings screen while it is open: loaded once, all written on Save. */
export class GlobalSettings {
  autoOnImport = $state(true);
  autoOnSave = $state(false);
  defaultPrinter = $state('');
  skipDialog = $state(false);
  networkMode = $state('host');
  hostAddress = $state('');
  port = $state<number | null>(DEFAULT_HOST_PORT);
  /** The last label specification whose every field was within its bounds; only it is ever saved. */
  labelSpec = $state<LabelSpec>({ ...DEFAULT_LABEL_SPEC });

  loading = $state(true);
  saving = $state(false);

  /** Each value is taken as soon as it is read; the first failed read ends the load. */
  async load(): Promise<void> {
    try {
      this.autoOnImport = (await getSetting(SETTING_KEYS.AUTO_ALLOCATE_ON_IMPORT, true)) as boolean;
      this.autoOnSave = (await getSetting(SETTING_KEYS.AUTO_ALLOCATE_ON_SAVE, false)) as boolean;
      this.defaultPrinter = (await getSetting(SETTING_KEYS.DEFAULT_PRINTER, '')) as string;
      this.skipDialog = (await getSetting(SETTING_KEYS.SKIP_PRINT_DIALOG, false)) as boolean;
      this.networkMode = (await getSetting(SETTING_KEYS.NETWORK_MODE, 'host')) as string;
      this.hostAddress = (await getSetting(SETTING_KEYS.NETWORK_HOST_IP, '')) as string;
      this.port = await getSetting<number>(SETTING_KEYS.NETWORK_HOST_PORT, DEFAULT_HOST_PORT);
      this.labelSpec = await getLabelSpec();
    } catch (error) {
      toastError(`Failed to load settings: ${errorText(error)}`);
    } finally {
      this.loading = false;
    }
  }

  /**
   * Stores every value, then puts the network choice into effect. Each write takes the value
   * current at that moment; the writes made before a failure stay stored.
   */
  async save(): Promise<void> {
    this.saving = true;
    try {
      await setSetting(SETTING_KEYS.AUTO_ALLOCATE_ON_IMPORT, this.autoOnImport);
      await setSetting(SETTING_KEYS.AUTO_ALLOCATE_ON_SAVE, this.autoOnSave);
      await setSetting(SETTING_KEYS.DEFAULT_PRINTER, this.defaultPrinter);
      await setSetting(SETTING_KEYS.SKIP_PRINT_DIALOG, this.skipDialog);
      await setSetting(SETTING_KEYS.NETWORK_MODE, this.networkMode);
      await setSetting(SETTING_KEYS.NETWORK_HOST_IP, this.hostAddress);
      await setSetting(SETTING_KEYS.NETWORK_HOST_PORT, this.port);
      await saveGlobalLabelSpec($state.snapshot(this.labelSpec));
      await applyNetworkSettings(this.networkMode, this.hostAddress, this.port);
      toastSuccess('Settings saved');
    } catch (error) {
      console.error('Settings save error:', error);
      toastError(`Save failed: ${errorText(error)}`);
    } finally {
      this.saving = false;
    }
  }
}
