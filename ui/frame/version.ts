/** The version the sidebar and the About page show. */
export const APP_VERSION = '0.1.0';
