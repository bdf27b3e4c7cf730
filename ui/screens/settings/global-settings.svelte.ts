import { DEFAULT_LABEL_SPEC, SETTING_KEYS, getLabelSpec, getSetting, saveGlobalLabelSpec, setSetting, type LabelSpec } from '../../database';
import { toastError, toastSuccess } from '../../frame/toasts';
import { applyNetworkSettings } from '../../network/apply-network-settings';
import { DEFAULT_HOST_PORT } from '../../network/network-commands';
import { networkInputValid } from '../../network/network-input';
import { errorText } from '../../platform/invoke';

/**
 * The values of the settings screen while it is open: loaded once, written on Save.
 *
 * The network role lives in this machine's own file, the other settings in the database the
 * machine works on, which is the host's for a connected workstation. The two are loaded apart,
 * so that a workstation whose host has gone still shows its real role and can save another.
 * Only what was loaded is ever written: a value that could not be read would otherwise be
 * stored as the page's default over the stored one.
 */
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
  /** Whether the network role was read; without it nothing can be saved. */
  networkLoaded = $state(false);
  /** Whether allocation, printing and the label specification were read. */
  sharedLoaded = $state(false);
  /** Why the last load failed, or null. */
  loadFailure = $state<string | null>(null);

  readonly networkValid = $derived(networkInputValid(this.networkMode, this.hostAddress, this.port));

  /** Each value is taken as soon as it is read; the first failed read ends the load. */
  async load(): Promise<void> {
    this.loading = true;
    this.networkLoaded = false;
    this.sharedLoaded = false;
    this.loadFailure = null;
    try {
      this.networkMode = (await getSetting(SETTING_KEYS.NETWORK_MODE, 'host')) as string;
      this.hostAddress = (await getSetting(SETTING_KEYS.NETWORK_HOST_IP, '')) as string;
      this.port = await getSetting<number>(SETTING_KEYS.NETWORK_HOST_PORT, DEFAULT_HOST_PORT);
      this.networkLoaded = true;
      this.autoOnImport = (await getSetting(SETTING_KEYS.AUTO_ALLOCATE_ON_IMPORT, true)) as boolean;
      this.autoOnSave = (await getSetting(SETTING_KEYS.AUTO_ALLOCATE_ON_SAVE, false)) as boolean;
      this.defaultPrinter = (await getSetting(SETTING_KEYS.DEFAULT_PRINTER, '')) as string;
      this.skipDialog = (await getSetting(SETTING_KEYS.SKIP_PRINT_DIALOG, false)) as boolean;
      this.labelSpec = await getLabelSpec();
      this.sharedLoaded = true;
    } catch (error) {
      this.loadFailure = errorText(error);
      toastError(`Failed to load settings: ${this.loadFailure}`);
    } finally {
      this.loading = false;
    }
  }

  /**
   * Stores every loaded value, then puts the network choice into effect. Each write takes the
   * value current at that moment; the writes made before a failure stay stored.
   */
  async save(): Promise<void> {
    if (!this.networkLoaded) return;
    this.saving = true;
    try {
      if (this.sharedLoaded) {
        await setSetting(SETTING_KEYS.AUTO_ALLOCATE_ON_IMPORT, this.autoOnImport);
        await setSetting(SETTING_KEYS.AUTO_ALLOCATE_ON_SAVE, this.autoOnSave);
        await setSetting(SETTING_KEYS.DEFAULT_PRINTER, this.defaultPrinter);
        await setSetting(SETTING_KEYS.SKIP_PRINT_DIALOG, this.skipDialog);
      }
      await setSetting(SETTING_KEYS.NETWORK_MODE, this.networkMode);
      await setSetting(SETTING_KEYS.NETWORK_HOST_IP, this.hostAddress);
      await setSetting(SETTING_KEYS.NETWORK_HOST_PORT, this.port);
      if (this.sharedLoaded) await saveGlobalLabelSpec($state.snapshot(this.labelSpec));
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
