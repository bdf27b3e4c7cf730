import { mount } from 'svelte';
import App from './App.svelte';
import { showDownloadFailure } from './frame/download-failure';
import { pendingWork } from './platform/pending-work';

// What the desktop window asks of the page, and tells it, from outside.
window.__VEXO_PENDING_WORK__ = pendingWork;
window.__VEXO_DOWNLOAD_FAILED__ = showDownloadFailure;
mount(App, { target: document.getElementById('app')! });
